// The account aggregation: one AccountSum per account of the selected data,
// with opening, movement and closing on the account's own side.
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "host/cp932.h"
#include "statements/amount.h"
#include "statements/kessansho_source.h"

namespace {

// MoveNext returns this code once the walk passes the last account; after the loop it is turned
// into 0, so only other nonzero codes fail the aggregation.
constexpr int kMoveNextEnd = 5000;  // MoveNext: no account left
constexpr std::size_t kNameBytes = 30;
// Accounts whose category has this top bit set carry their opening in slots 0 to startIndex - 1;
// the others take at most slot 0, and only when firstMonthsInOpening holds.
constexpr std::uint32_t kBalanceSheetBit = 0x80000000u;

// A zero-terminated text field of the record, read no further than the next
// field starts.
std::string_view RecordText(const StKAMOKUSUMINFO& record, std::size_t offset, std::size_t width) {
  // strnlen stops at width, so a field filled to its end without a zero yields width bytes instead
  // of running into the next field.
  const char* p = rec::Text(record.raw, offset);
  return std::string_view(p, strnlen(p, width));
}

// Copies at most 30 bytes of a name without splitting a double-byte character;
// the target (31 bytes, zero-filled) stays terminated.
void CopyName(char (&target)[31], std::string_view name) {
  const std::string_view cut = platform::CutAtCharBoundary(name, kNameBytes);
  std::memcpy(target, cut.data(), cut.size());
  target[cut.size()] = '\0';
}

// Sums the debit and credit slots [from, to] into d and c; false on overflow.
bool SumSlots(const StKAMOKUSUMINFO& record, std::size_t debitOffset, std::size_t creditOffset,
              int from, int to, ClAmount& d, ClAmount& c) {
  for (int k = from; k <= to; ++k) {
    // Indices outside the record's slots are skipped, and an empty range adds nothing: startIndex
    // 1 sums slot 0 alone, while startIndex 0 makes [0, -1], which runs no pass. Each slot is 8
    // bytes, so slot k sits at offset + k * 8.
    if (k < 0 || k >= static_cast<int>(StKAMOKUSUMINFO::kSlots)) continue;
    const std::size_t slot = static_cast<std::size_t>(k) * 8;
    // d and c are added to, not reset, so a later call can fold extra slots into the same totals.
    if (!d.AddInPlace(ClAmount::FromInt64(rec::I64(record.raw, debitOffset + slot)))) {
      return false;
    }
    if (!c.AddInPlace(ClAmount::FromInt64(rec::I64(record.raw, creditOffset + slot)))) {
      return false;
    }
  }
  return true;
}

}  // namespace

ClKessanshoSource::ClKessanshoSource(platform::Env& env) : env_(env), rule_(nullptr) {}

ClKessanshoSource::~ClKessanshoSource() {
  delete rule_;
  rule_ = nullptr;
}

int ClKessanshoSource::Aggregate(int taxFlag, const StFINDINFO* window, const StDATAINFO* data) {
  failureCause_.clear();
  auto fail = [this](std::string cause) {
    failureCause_ = std::move(cause);
    return 0;
  };
  if (sums_ == nullptr || window == nullptr || data == nullptr) return fail("nothing to aggregate");
  auto advance = [this](std::int16_t from, std::int16_t to) {
    if (progress_ != nullptr) progress_->AdvanceTo(from, to);
  };

  advance(0, 100);

  // Only a successful run deletes rule_, so a rule left by a failed earlier call is reused as it
  // stands, without being attached again.
  if (rule_ == nullptr) {
    ClDataMgr* dataMgr = ClDataMgr::Inst();
    auto* setData = dynamic_cast<ClSetData*>(dataMgr->GetSetObject(5, 1));
    const StDATAINFO* selected = setData != nullptr ? setData->GetSelectedInfo() : nullptr;
    if (selected == nullptr) return fail("no data set is selected");
    const char* id = rec::Text(selected->raw, StDATAINFO::kDataId);
    const std::string dataId(id, strnlen(id, StDATAINFO::kDataNo - StDATAINFO::kDataId));
    // env_ is asked first; when it refuses, or new fails, rule_ stays null and the run fails.
    if (env_.MayAllocate(platform::Allocation::ClRuleKamoku))
      rule_ = new (std::nothrow) ClRuleKamoku();
    if (rule_ == nullptr) return fail("ClRuleKamoku cannot be allocated");
    rule_->AttachSetMgr(dataMgr->GetSetMgr());
    rule_->SetCurDataID(dataId.c_str());
    rule_->AttachOptLink(ClLinkMgr::Inst()->GetOptLink());
  }

  advance(100, 300);

  // The engine takes the window by a non-const pointer; it gets a copy.
  StFINDINFO find = *window;
  rule_->MoveReady(1, 0, 0, &find, nullptr, 0);

  unsigned long engineCount = 0;
  if (const int e = rule_->GetSumCount(&engineCount); e != 0) {
    return fail("the engine cannot count the accounts (GetSumCount error " + std::to_string(e) +
                ")");
  }
  const std::uint32_t count = static_cast<std::uint32_t>(engineCount);

  advance(300, 400);

  if (const int e = rule_->SetMovePos(0); e != 0) {
    return fail("the engine cannot start the account walk (SetMovePos error " + std::to_string(e) +
                ")");
  }

  // taxFlag 1 selects the second debit and credit slot arrays; any other value selects the first.
  const std::size_t debitOffset =
      taxFlag == 1 ? StKAMOKUSUMINFO::kDebit2 : StKAMOKUSUMINFO::kDebit1;
  const std::size_t creditOffset =
      taxFlag == 1 ? StKAMOKUSUMINFO::kCredit2 : StKAMOKUSUMINFO::kCredit1;
  // Entry n of the window starts at (n - 1) * 34: the start index is entry 1's
  // value, the end index entry 2's, and entry 3 holds 18 when slot 13 belongs in.
  auto entryField = [window](std::size_t entry, std::size_t field) -> int {
    // Entries are kEntrySize bytes apart, so entry 3's value is read at 2 * kEntrySize + kValue.
    return rec::I16(window->raw, (entry - 1) * StFINDINFO::kEntrySize + field);
  };
  const int startIndex = entryField(1, StFINDINFO::kValue);
  const int endIndex = entryField(2, StFINDINFO::kValue);
  const int join2 = entryField(2, StFINDINFO::kJoin);
  const int value3 = entryField(3, StFINDINFO::kValue);
  const int introIndex = rec::I16(data->raw, StDATAINFO::kIntroMonthIndex);
  const std::int32_t extraPeriod = rec::I32(data->raw, StDATAINFO::kExtraPeriodFlag);
  // Example: introIndex 4 with startIndex 3 gives true, introIndex 0 with startIndex 1 gives true,
  // and introIndex 0 with startIndex 2 gives false.
  const bool firstMonthsInOpening =
      (introIndex != 0 && startIndex <= introIndex) || (introIndex == 0 && startIndex == 1);

  int r = 0;
  StKAMOKUSUMINFO record;
  try {
    // Every account the engine counts is read: the counter is as wide as the count.
    for (std::uint32_t i = 0; i < count; ++i) {
      if (progress_ != nullptr) progress_->Tick();
      // Cleared before each read so that fields MoveNext leaves unwritten are zero rather than the
      // previous account's bytes.
      std::memset(record.raw, 0, sizeof record.raw);
      r = rule_->MoveNext(&record);
      if (r != 0) break;

      const std::uint32_t category = rec::U32(record.raw, StKAMOKUSUMINFO::kCategory);
      auto overflow = [&]() {
        return fail("a sum of account " +
                    std::to_string(rec::I32(record.raw, StKAMOKUSUMINFO::kKey) / 10000) +
                    " leaves the amount range");
      };
      // A side byte of 1 makes a debit-side account; any other value counts as credit-side, which
      // flips the subtractions below.
      const bool debitSide = record.raw[StKAMOKUSUMINFO::kSide] == 1;

      ClAmount d0, c0;
      // Example: a debit-side account with startIndex 4 sums slots 0 to 3; with d0 500 and c0 200
      // its opening is 300.
      if ((category & kBalanceSheetBit) != 0) {
        if (!SumSlots(record, debitOffset, creditOffset, 0, startIndex - 1, d0, c0))
          return overflow();
      } else if (firstMonthsInOpening) {
        if (!SumSlots(record, debitOffset, creditOffset, 0, 0, d0, c0)) return overflow();
      }
      const std::optional<ClAmount> opening =
          debitSide ? ClAmount::Subtract(d0, c0) : ClAmount::Subtract(c0, d0);
      if (!opening) return overflow();

      ClAmount d1, c1;
      if (!SumSlots(record, debitOffset, creditOffset, startIndex, endIndex, d1, c1))
        return overflow();
      // Slot 13 joins the movement only when entry 2's join field is nonzero and entry 3's value
      // is 18.
      if (join2 != 0 && value3 == 18 &&
          !SumSlots(record, debitOffset, creditOffset, 13, 13, d1, c1)) {
        return overflow();
      }
      // Slot 14 joins only when the data's extra period flag is 1 and the window ends at index 6.
      if (extraPeriod == 1 && endIndex == 6 &&
          !SumSlots(record, debitOffset, creditOffset, 14, 14, d1, c1)) {
        return overflow();
      }

      // The one guarded sum: a closing beyond 10^14 yen is the overflow failure.
      const std::optional<ClAmount> grown = ClAmount::Add(*opening, debitSide ? d1 : c1);
      if (!grown) return overflow();
      // Example, debit side: opening 300, d1 150 and c1 50 give grown 450, closing 400 and
      // movement 100.
      const std::optional<ClAmount> closing = ClAmount::Subtract(*grown, debitSide ? c1 : d1);
      if (!closing) return overflow();
      const std::optional<ClAmount> movement = ClAmount::Subtract(*closing, *opening);
      if (!movement) return overflow();

      const auto kind =
          static_cast<std::int16_t>(static_cast<signed char>(record.raw[StKAMOKUSUMINFO::kKind]));
      // Kind 1 is dropped only after its sums were checked, so an overflow in such an account
      // still fails the run.
      if (kind == 1) continue;

      std::unique_ptr<AccountSum> entry;
      if (env_.MayAllocate(platform::Allocation::AccountSum))
        entry.reset(new (std::nothrow) AccountSum());
      if (!entry) return fail("AccountSum cannot be allocated");
      entry->key = rec::I32(record.raw, StKAMOKUSUMINFO::kKey);
      CopyName(entry->name, RecordText(record, StKAMOKUSUMINFO::kName,
                                       StKAMOKUSUMINFO::kName2 - StKAMOKUSUMINFO::kName));
      CopyName(entry->name2, RecordText(record, StKAMOKUSUMINFO::kName2,
                                        StKAMOKUSUMINFO::kKind - StKAMOKUSUMINFO::kName2));
      entry->category = category;
      entry->kind = kind;
      entry->opening = opening->ToInt64();
      entry->closing = closing->ToInt64();
      entry->movement = movement->ToInt64();
      sums_->push_back(std::move(entry));
    }
  } catch (const std::bad_alloc&) {
    // Entries appended before the failure stay in the list; nothing is rolled back.
    return fail("the account list cannot grow (out of memory)");
  }

  // The end code is the normal close of the walk; a loop that ran all count reads leaves r at 0 as
  // well.
  if (r == kMoveNextEnd) r = 0;
  if (r != 0)
    return fail("the engine cannot read the next account (MoveNext error " + std::to_string(r) +
                ")");

  advance(400, 500);
  // MoveFinish runs only on success; deleting rule_ makes the next Aggregate build and attach a
  // fresh one.
  rule_->MoveFinish();
  delete rule_;
  rule_ = nullptr;
  return 1;
}
