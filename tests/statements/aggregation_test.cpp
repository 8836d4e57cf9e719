/*
 * Runs ClKessanshoSource::Aggregate against an in-memory engine database and checks the account
 * sums it builds. Each test loads account and amount rows as SQL after the same company rows,
 * builds the search window and data records the call takes, and runs it into an AccountSumList
 * with a progress sink that records ranges and ticks. Aggregate returns 1 on success and 0 on
 * failure; engine settings rows make engine calls fail, and a FaultEnv makes chosen allocations
 * fail. The engine is reset before and after each test and before each case that reloads it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/engine_db.h"
#include "host/fault_env.h"
#include "statements/kessansho_source.h"
#include "tests/statements/test_lines.h"

namespace {

using stmt_test::Yen;

constexpr std::uint32_t kCash = 0x80888100;       // balance sheet
constexpr std::uint32_t kPayables = 0x80488100;   // balance sheet
constexpr std::uint32_t kSales = 0x40888100;      // income statement
constexpr std::uint32_t kMaterials = 0x20800100;  // manufacturing cost
// Side codes stored per account: side 1 balances are debit minus credit, side 2 credit minus
// debit.
constexpr int kDebitSide = 1;
constexpr int kCreditSide = 2;

// The current user selects data set 7, whose data ID is D001.
const char kCompany[] =
    "INSERT INTO engine_settings VALUES ('current_user', 'u1');"
    "INSERT INTO users VALUES ('u1', 0, 7);"
    "INSERT INTO data_sets (cursor_order, data_id, data_no, period_start, period_end) "
    "VALUES (1, 'D001', 7, 20230401, 20240331);";

// A CP932 text as an SQL blob, passed through by the engine unchanged.
std::string Blob(const std::string& cp932) {
  // Each byte becomes two uppercase hex digits, e.g. bytes 41 42 give X'4142'; hex has room for
  // two digits and the terminator.
  std::string out = "X'";
  char hex[3];
  for (unsigned char c : cp932) {
    std::snprintf(hex, sizeof hex, "%02X", c);
    out += hex;
  }
  return out + "'";
}

// Builds one accounts row for data ID D001 with columns in the order data ID, seq, key, name,
// name2, kind, side, category; kind defaults to 0 and name2 to empty.
std::string Account(int seq, std::int32_t key, const std::string& name, int side,
                    std::uint32_t category, int kind = 0, const std::string& name2 = "") {
  return "INSERT INTO accounts VALUES ('D001', " + std::to_string(seq) + ", " +
         std::to_string(key) + ", " + Blob(name) + ", " + Blob(name2) + ", " +
         std::to_string(kind) + ", " + std::to_string(side) + ", " + std::to_string(category) +
         ");";
}

std::string Literal(std::int64_t v) {
  // -9223372036854775808 would be read as a real number.
  if (v == std::numeric_limits<std::int64_t>::min()) return "(-9223372036854775807 - 1)";
  return std::to_string(v);
}

// One row of debit and credit for account seq in the given amount set and slot; in these tests
// slot 0 feeds the opening, slots 1-12 the months, and 13 and 14 count only under the window and
// data conditions tested below.
std::string Amount(int seq, int set, int slot, std::int64_t debit, std::int64_t credit) {
  return "INSERT INTO account_amounts VALUES ('D001', " + std::to_string(seq) + ", " +
         std::to_string(set) + ", " + std::to_string(slot) + ", " + Literal(debit) + ", " +
         Literal(credit) + ");";
}

// Adds an engine_settings row; the failure cases use these to make the engine's calls fail or
// report a chosen count.
std::string Setting(const std::string& name, std::int64_t value) {
  return "INSERT INTO engine_settings VALUES ('" + name + "', " + std::to_string(value) + ");";
}

// The defaults cover months 1 to 12 with entry 2 joined and entry 3 set to 18, which also brings
// slot 13 in.
struct Window {
  int start = 1, end = 12, join2 = 1, value3 = 18, value4 = 0;
};

// Writes each field as a 16-bit value into the raw record, entry n starting at (n - 1) *
// kEntrySize; entry 3's join and entry 4 are only written when value4 is nonzero, so otherwise
// they stay zero.
StFINDINFO MakeWindow(const Window& w) {
  StFINDINFO f{};
  auto put = [&f](std::size_t entry, std::size_t field, int v) {
    rec::PutI16(f.raw, (entry - 1) * StFINDINFO::kEntrySize + field, static_cast<std::int16_t>(v));
  };
  put(1, StFINDINFO::kValue, w.start);
  put(2, StFINDINFO::kValue, w.end);
  put(2, StFINDINFO::kJoin, w.join2);
  put(3, StFINDINFO::kValue, w.value3);
  if (w.value4 != 0) {
    put(3, StFINDINFO::kJoin, 1);
    put(4, StFINDINFO::kValue, w.value4);
  }
  return f;
}

// Data record for D001: the ID in its first four bytes, then the introduction month index and the
// extra period flag.
StDATAINFO MakeData(int introIndex = 0, int extraPeriod = 0) {
  StDATAINFO d{};
  std::memcpy(d.raw, "D001", 4);
  rec::PutI16(d.raw, StDATAINFO::kIntroMonthIndex, static_cast<std::int16_t>(introIndex));
  rec::PutI32(d.raw, StDATAINFO::kExtraPeriodFlag, extraPeriod);
  return d;
}

class RecordingProgress : public ClProgressSink {
 public:
  void AdvanceTo(std::int16_t from, std::int16_t to) override { ranges.emplace_back(from, to); }
  void Tick() override { ++ticks; }
  std::vector<std::pair<int, int>> ranges;
  int ticks = 0;
};

using Ranges = std::vector<std::pair<int, int>>;
// Ranges a completed run reports, in order; the failure cases check that a failed run stops before
// the last.
const Ranges kAllRanges = {{0, 100}, {100, 300}, {300, 400}, {400, 500}};

class AggregationTest : public ::testing::Test {
 protected:
  // The engine keeps its state across tests, so each test starts and ends with a reset one.
  void SetUp() override { engine::Reset(); }
  void TearDown() override { engine::Reset(); }

  // Run builds the source over env; a failure case points it at a FaultEnv for that case.
  stmt_test::NullEnv allowAll;  // every allocation allowed
  platform::Env* env = &allowAll;

  // Every database gets the company rows first, so the current user always selects data set 7;
  // Initiate must then return 0.
  void Load(const std::string& sql) {
    std::string error;
    ASSERT_TRUE(engine::UseInMemoryDatabase(kCompany + sql, &error)) << error;
    ASSERT_EQ(ClLdgConnect::Inst()->Initiate(), 0);
  }

  // Results and progress are cleared first because tests call Run several times on one fixture.
  int Run(const Window& w = {}, const StDATAINFO& data = MakeData(), int taxFlag = 0) {
    sums.clear();
    progress = RecordingProgress();
    ClKessanshoSource source(*env);
    source.SetSums(&sums);
    source.SetProgress(&progress);
    const StFINDINFO window = MakeWindow(w);
    return source.Aggregate(taxFlag, &window, &data);
  }

  const AccountSum& At(std::size_t i) const {
    auto it = sums.begin();
    std::advance(it, static_cast<long>(i));
    // The list holds pointer-like elements, hence the double dereference.
    return **it;
  }

  AccountSumList sums;
  RecordingProgress progress;
};

TEST_F(AggregationTest, WholeYearBalancesOnEachAccountsOwnSide) {
  Load(Account(0, 1111000, "現金", kDebitSide, kCash) + Amount(0, 1, 0, Yen(100), Yen(30)) +
       Amount(0, 1, 1, Yen(50), 0) + Amount(0, 1, 12, 0, Yen(20)) + Amount(0, 1, 13, Yen(5), 0) +
       Amount(0, 1, 14, Yen(1000), 0) + Amount(0, 2, 1, Yen(9999), 0) +
       Account(1, 4110000, "売上高", kCreditSide, kSales, 3, "売上") + Amount(1, 1, 0, 0, Yen(50)) +
       Amount(1, 1, 1, Yen(10), Yen(200)) +
       Account(2, 1110000, "流動資産", kDebitSide, 0x80880000, 1) + Amount(2, 1, 1, Yen(7), 0) +
       Account(3, 2110000, "買掛金", kCreditSide, kPayables) + Amount(3, 1, 3, Yen(80), Yen(30)));
  // Cash opens at 100 - 30 = 70 and closes at 70 + 50 - 20 + 5 = 105 from slots 0-13, with slot 14
  // and set 2 left out; sales on the credit side open at 50 and close at 50 + 200 - 10 = 240.
  ASSERT_EQ(Run(), 1);
  ASSERT_EQ(sums.size(), 3u) << "the kind 1 account is read but not kept";

  const AccountSum& cash = At(0);
  EXPECT_EQ(cash.key, 1111000);
  EXPECT_STREQ(cash.name, "現金");
  EXPECT_EQ(cash.category, kCash);
  EXPECT_EQ(cash.kind, 0);
  EXPECT_EQ(cash.opening, Yen(70));
  EXPECT_EQ(cash.closing, Yen(105)) << "slots 1-13; slot 14 without the extra period";
  EXPECT_EQ(cash.movement, Yen(35));

  const AccountSum& sales = At(1);
  EXPECT_EQ(sales.key, 4110000);
  EXPECT_STREQ(sales.name2, "売上");
  EXPECT_EQ(sales.kind, 3);
  EXPECT_EQ(sales.opening, Yen(50));
  EXPECT_EQ(sales.closing, Yen(240));
  EXPECT_EQ(sales.movement, Yen(190));

  const AccountSum& payables = At(2);
  EXPECT_EQ(payables.key, 2110000);
  EXPECT_EQ(payables.opening, 0);
  EXPECT_EQ(payables.closing, Yen(-50)) << "debits above credits on the credit side";

  EXPECT_EQ(progress.ranges, kAllRanges);
  // One tick for each of the four accounts read, the dropped one included.
  EXPECT_EQ(progress.ticks, 4);
}

TEST_F(AggregationTest, ConsumptionTaxFlagTakesTheSecondSet) {
  // The engine delivers the set that the data set's own tax flag selects, as
  // the run hands that flag on.
  const std::string accounts = Account(0, 1, "現金", kDebitSide, kCash) +
                               Amount(0, 1, 0, Yen(100), 0) + Amount(0, 1, 2, Yen(1), 0) +
                               Amount(0, 2, 0, Yen(3), 0) + Amount(0, 2, 2, 0, Yen(1));
  // With the flag, set 2 gives opening 3 and closing 3 - 1 = 2; without it, set 1 gives 100 + 1 =
  // 101.
  Load(accounts + "UPDATE data_sets SET tax_flag = 1;");
  ASSERT_EQ(Run({}, MakeData(), 1), 1);
  ASSERT_EQ(sums.size(), 1u);
  EXPECT_EQ(At(0).opening, Yen(3));
  EXPECT_EQ(At(0).closing, Yen(2));
  Load(accounts);
  ASSERT_EQ(Run({}, MakeData(), 0), 1);
  EXPECT_EQ(At(0).closing, Yen(101));
}

TEST_F(AggregationTest, OpeningRulesByStatementAndIntroductionMonth) {
  // Debit k + 1 yen in every slot k: sums of slots are triangular numbers.
  std::string sql = Account(0, 1, "BS", kDebitSide, kCash) +
                    Account(1, 2, "PL", kDebitSide, kSales) +
                    Account(2, 3, "MFG", kDebitSide, kMaterials);
  for (int seq = 0; seq < 3; ++seq) {
    for (int k = 0; k < 15; ++k) sql += Amount(seq, 1, k, Yen(k + 1), 0);
  }
  Load(sql);
  struct Case {
    int start, intro;
    std::int64_t bsOpening, bsClosing, otherOpening, otherClosing;
  };
  // Slots 0-12 sum to 1 + ... + 13 = 91; with start 4 the balance sheet opens at slots 0-3 = 10
  // and the others close at 91 - 10 = 81, or 82 when slot 0 counts with introduction index 4 or 6;
  // with start 5 and index 4 the others open at 0 and close at 91 - 15 = 76.
  const Case cases[] = {
      {1, 0, 1, 91, 1, 91},   // the period's first month: slot 0 for every account
      {4, 0, 10, 91, 0, 81},  // later start: only balance-sheet accounts bring a balance
      {4, 4, 10, 91, 1, 82},  // started up in month 4: slot 0 is the opening
      {4, 6, 10, 91, 1, 82}, {5, 4, 15, 91, 0, 76}, {0, 0, 0, 91, 0, 91},
  };
  for (const Case& c : cases) {
    Window w;
    w.start = c.start;
    // Entry 2 is not joined, so slot 13 stays out of every closing.
    w.join2 = 0;
    ASSERT_EQ(Run(w, MakeData(c.intro)), 1);
    ASSERT_EQ(sums.size(), 3u);
    const std::string where =
        "start " + std::to_string(c.start) + " intro " + std::to_string(c.intro);
    EXPECT_EQ(At(0).opening, Yen(c.bsOpening)) << where;
    EXPECT_EQ(At(0).closing, Yen(c.bsClosing)) << where;
    for (std::size_t i : {1u, 2u}) {
      EXPECT_EQ(At(i).opening, Yen(c.otherOpening)) << where;
      EXPECT_EQ(At(i).closing, Yen(c.otherClosing)) << where;
      EXPECT_EQ(At(i).movement, Yen(c.otherClosing - c.otherOpening)) << where;
    }
  }
}

TEST_F(AggregationTest, SlotsThirteenAndFourteenUnderTheirConditions) {
  Load(Account(0, 1, "PL", kDebitSide, kSales) + Amount(0, 1, 1, Yen(1), 0) +
       Amount(0, 1, 13, Yen(10), 0) + Amount(0, 1, 14, Yen(100), 0));
  struct Case {
    Window window;
    int extraPeriod;
    std::int64_t closing;
  };
  // Slot 1 adds 1, slot 13 adds 10 and slot 14 adds 100: slot 13 counts when entry 2 is joined and
  // entry 3 is 18, slot 14 when the window ends at month 6 and the extra period flag is 1, e.g. 1
  // + 10 + 100 = 111 in the last case.
  const Case cases[] = {
      {{1, 12, 1, 18, 0}, 0, 11},  {{1, 12, 0, 18, 0}, 0, 1}, {{1, 12, 1, 15, 0}, 0, 1},
      {{1, 6, 0, 0, 0}, 1, 101},   {{1, 5, 0, 0, 0}, 1, 1},   {{1, 6, 0, 0, 0}, 2, 1},
      {{1, 6, 1, 15, 18}, 1, 101},  // 18 in entry 4 is not looked at
      {{1, 6, 1, 18, 0}, 1, 111},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run(c.window, MakeData(0, c.extraPeriod)), 1);
    ASSERT_EQ(sums.size(), 1u);
    EXPECT_EQ(At(0).closing, Yen(c.closing))
        << "end " << c.window.end << " join " << c.window.join2 << " entry 3 " << c.window.value3
        << " extra " << c.extraPeriod;
  }
}

TEST_F(AggregationTest, NamesAreCutAtACharacterBoundaryAndKindIsSignWidened) {
  const std::string name29 = std::string(29, 'A');
  Load(Account(0, -5, name29 + "漢字", kDebitSide, kCash, 0xFF, std::string(28, 'B') + "漢") +
       Account(1, 6, std::string(31, 'C'), kDebitSide, kCash, 2, "（株）"));
  // Names hold at most 30 bytes: 29 A's leave one byte, too few for the character that follows, so
  // it is dropped whole; 28 B's and the character fit; 31 C's are cut to 30; kind 0xFF comes back
  // as -1.
  ASSERT_EQ(Run(), 1);
  ASSERT_EQ(sums.size(), 2u);
  EXPECT_EQ(At(0).key, -5);
  EXPECT_EQ(std::string(At(0).name), name29) << "the character at byte 30 would not fit";
  EXPECT_EQ(std::string(At(0).name2), std::string(28, 'B') + "漢");
  EXPECT_EQ(At(0).kind, -1);
  EXPECT_EQ(std::string(At(1).name), std::string(30, 'C'));
  EXPECT_STREQ(At(1).name2, "（株）");
  EXPECT_EQ(At(1).kind, 2);
}

TEST_F(AggregationTest, EveryAccountOfALargeCompanyIsRead) {
  // 32770 accounts, more than the 32767 a signed 16-bit count can hold.
  Load(
      "WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < 32769) "
      "INSERT INTO accounts (data_id, seq, account_key, category) "
      "SELECT 'D001', x, x, 2156429568 FROM n;");
  ASSERT_EQ(Run(), 1);
  ASSERT_EQ(sums.size(), 32770u);
  EXPECT_EQ(sums.back()->key, 32769);
  EXPECT_EQ(progress.ticks, 32770);
}

TEST_F(AggregationTest, FailuresOfTheEngineAndOfAllocation) {
  const std::string accounts = Account(0, 1, "A", kDebitSide, kCash) +
                               Account(1, 2, "B", kDebitSide, kCash) +
                               Account(2, 3, "C", kDebitSide, kCash);
  struct Case {
    const char* what;
    std::string settings;
    std::optional<platform::Allocation> failAllocation;
    int nth;
    int result;
    std::size_t entries;
    int ticks;
  };
  // When the cursor stops early, ticks run one ahead of the entries kept; the code 5000 is taken
  // as the end, so that run still succeeds with one entry, and a failing second AccountSum
  // allocation leaves the first entry in place.
  const Case cases[] = {
      {"GetSumCount error", Setting("sumcount_result", 3), std::nullopt, 0, 0, 0, 0},
      {"SetMovePos error", Setting("setmovepos_result", 2), std::nullopt, 0, 0, 0, 0},
      {"MoveNext error", Setting("movenext_error_at", 1), std::nullopt, 0, 0, 1, 2},
      {"MoveNext error code", Setting("movenext_error_at", 2) + Setting("movenext_error_code", -1),
       std::nullopt, 0, 0, 2, 3},
      {"end before the count", Setting("sum_count", 5), std::nullopt, 0, 1, 3, 4},
      {"end reported early", Setting("movenext_error_at", 1) + Setting("movenext_error_code", 5000),
       std::nullopt, 0, 1, 1, 2},
      {"no accounts counted", Setting("sum_count", 0), std::nullopt, 0, 1, 0, 0},
      {"rule object", "", platform::Allocation::ClRuleKamoku, 1, 0, 0, 0},
      {"second entry", "", platform::Allocation::AccountSum, 2, 0, 1, 2},
  };
  for (const Case& c : cases) {
    // Each case starts from a reset engine so no setting of an earlier case remains.
    engine::Reset();
    Load(accounts + c.settings);
    stmt_test::NullEnv inner;
    platform::FaultEnv env(inner);
    if (c.failAllocation) env.FailAllocation(*c.failAllocation, c.nth);
    this->env = &env;
    EXPECT_EQ(Run(), c.result) << c.what;
    EXPECT_EQ(sums.size(), c.entries) << c.what;
    EXPECT_EQ(progress.ticks, c.ticks) << c.what;
    if (c.result == 1) {
      EXPECT_EQ(progress.ranges, kAllRanges) << c.what;
    } else {
      // A failed run never reports the last range.
      EXPECT_NE(progress.ranges.back(), std::make_pair(400, 500)) << c.what;
    }
  }
}

TEST_F(AggregationTest, OverflowingSumsFailInsteadOfWrapping) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t k6e17 = 600000000000000000;
  constexpr std::int64_t k1e18 = 1000000000000000000;
  struct Case {
    const char* what;
    int side;
    std::vector<std::pair<int, std::pair<std::int64_t, std::int64_t>>>
        slots;  // slot, debit, credit
    int result;
  };
  // Raw amounts, not Yen(): a closing of 6e17 + 6e17 fails while (1e18 - 2) + 1 passes, so a bound
  // below the 64-bit limit applies, and sums that would pass that limit fail too.
  const Case cases[] = {
      {"closing of 10^14 yen", kDebitSide, {{0, {k6e17, 0}}, {1, {k6e17, 0}}}, 0},
      {"closing just below the limit", kDebitSide, {{0, {k1e18 - 2, 0}}, {1, {1, 0}}}, 1},
      {"window sum beyond 64 bits", kDebitSide, {{1, {kMax, 0}}, {2, {1, 0}}}, 0},
      {"opening beyond 64 bits", kCreditSide, {{0, {kMin, 0}}}, 0},
      {"closing beyond 64 bits", kDebitSide, {{1, {0, kMin}}}, 0},
      {"movement beyond 64 bits", kDebitSide, {{0, {0, k1e18 - 1}}, {1, {0, kMin}}}, 0},
  };
  for (const Case& c : cases) {
    engine::Reset();
    std::string sql = Account(0, 1, "ok", kDebitSide, kCash) + Amount(0, 1, 1, Yen(1), 0) +
                      Account(1, 2, "big", c.side, kCash);
    for (const auto& [slot, amounts] : c.slots) {
      sql += Amount(1, 1, slot, amounts.first, amounts.second);
    }
    Load(sql);
    EXPECT_EQ(Run(), c.result) << c.what;
    // The small account read first is kept either way; the big one only when the run succeeds.
    EXPECT_EQ(sums.size(), c.result == 1 ? 2u : 1u) << c.what;
  }
}

}  // namespace
