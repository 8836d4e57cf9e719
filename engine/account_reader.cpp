/*
 * Reads a data set's accounts, each with its amounts, as fixed-layout StKAMOKUSUMINFO records from
 * two SQLite statements stepped side by side in seq order. OpenStreams prepares and binds both
 * statements, and ReadNext merges one account row with the amount rows of the same seq, faulting
 * on rows out of step. AccountReader serves records either from a pending read-ahead it takes over
 * at construction or from its own streams. It stops once the database generation it started under
 * changes, and an end or a fault stays for the rest of its life.
 */
#include "engine/account_reader.h"

#include <cstring>

#include "engine/data_ids.h"
#include "engine/database.h"
#include "engine/read_ahead.h"
#include "engine/row.h"

namespace engine::detail {

std::unique_ptr<Streams> OpenStreams(sqlite3* db, const std::string& dataId, int amountSet,
                                     std::string* fault) {
  IdForms f = FormsOf(dataId);
  unsigned accountForms = FormsPresent(db, "accounts", f);
  unsigned amountForms = FormsPresent(db, "account_amounts", f);
  auto streams = std::make_unique<Streams>(db, OneForm(accountForms), OneForm(amountForms));
  streams->dataId = dataId;
  // When both statements fail, the accounts statement's error is the one reported; nullptr tells
  // the caller to read *fault.
  if (!streams->accounts.ok() || !streams->amounts.ok()) {
    *fault = streams->accounts.ok() ? streams->amounts.Error() : streams->accounts.Error();
    return nullptr;
  }
  BindRead(streams->accounts.get(), f, accountForms);
  BindRead(streams->amounts.get(), f, amountForms);
  // Parameter 5 of the amounts statement is 2 for amountSet 1 and 1 for any other value.
  sqlite3_bind_int(streams->amounts.get(), 5, amountSet == 1 ? 2 : 1);
  return streams;
}

int ReadNext(Streams& s, StKAMOKUSUMINFO* record, std::string* fault) {
  auto fail = [fault](const std::string& what) {
    *fault = what;
    return kDamagedRow;
  };

  // The next amount row, read ahead; false at the end or on a fault.
  auto nextAmount = [&s](std::string* why) {
    // An amount row read but not yet consumed stays current across calls, so a row with a later
    // seq waits for the account it belongs to.
    if (s.amountPending) return true;
    if (s.amountsDone) return false;
    int rc = s.amounts.Step();
    if (rc == SQLITE_DONE) {
      s.amountsDone = true;
      return false;
    }
    if (rc != SQLITE_ROW) {
      *why = s.amounts.Error();
      return false;
    }
    s.amountPending = true;
    return true;
  };

  std::string why;
  int rc = s.accounts.Step();
  // Any amount row still left here has a seq above the last account's, so it is reported as
  // belonging to no account rather than dropped.
  if (rc == SQLITE_DONE) {
    // Amounts left over belong to no account of the data set.
    if (nextAmount(&why)) {
      Row key(s.amounts.get());
      std::int64_t seq = key.Int(0, "seq", kI64Min, kI64Max);
      if (key.failed()) return fail(At("account_amounts", key.fault()));
      return fail(At(AmountsWhere(seq, s.dataId), "no such account"));
    }
    if (!why.empty()) return fail(why);
    return kNoMoreData;
  }
  if (rc != SQLITE_ROW) return fail(s.accounts.Error());

  sqlite3_stmt* st = s.accounts.get();
  Row key(st);
  std::int64_t seq = key.Int(0, "seq", kI64Min, kI64Max);
  if (key.failed()) return fail(At("accounts", key.fault()));
  Row r(st);
  auto accountKey = r.Int(1, "account_key", kI32Min, kI32Max);
  std::string name = r.TextOrEmpty(2, "name", kAccountNameMax);
  std::string name2 = r.TextOrEmpty(3, "name2", kAccountName2Max);
  auto kind = r.Int(4, "kind", 0, kI8Max, 0);
  auto side = r.Int(5, "side", 0, kI8Max, 1);
  auto category = r.Int(6, "category", kI32Min, kU32Max, 0);
  // An equal seq means two account rows for one seq. Resetting lastSlot to -1 keeps the first
  // amount of this account from matching the previous account's last set and slot, since slots are
  // never negative.
  if (!r.failed() && s.lastSeq == seq) r.Fail("is given twice");
  if (r.failed()) return fail(At(AccountWhere(seq, s.dataId), r.fault()));
  s.lastSeq = seq;
  s.lastSlot = -1;

  StKAMOKUSUMINFO out;
  std::memset(out.raw, 0, sizeof out.raw);
  unsigned char* p = out.raw;
  rec::PutI32(p, StKAMOKUSUMINFO::kKey, static_cast<std::int32_t>(accountKey));
  std::memcpy(p + StKAMOKUSUMINFO::kName, name.data(), name.size());
  std::memcpy(p + StKAMOKUSUMINFO::kName2, name2.data(), name2.size());
  p[StKAMOKUSUMINFO::kKind] = static_cast<unsigned char>(kind);
  p[StKAMOKUSUMINFO::kSide] = static_cast<unsigned char>(side);
  rec::PutI32(p, StKAMOKUSUMINFO::kCategory,
              static_cast<std::int32_t>(static_cast<std::uint32_t>(category)));

  // The amounts come in the same seq order: those up to this account's seq
  // are its own, or belong to no account.
  while (nextAmount(&why)) {
    sqlite3_stmt* am = s.amounts.get();
    Row akey(am);
    std::int64_t aseq = akey.Int(0, "seq", kI64Min, kI64Max);
    if (akey.failed()) return fail(At("account_amounts", akey.fault()));
    // A later seq stays pending for its own account. An earlier seq was passed over by every
    // account, because each earlier account consumed the rows up to its seq.
    if (aseq > seq) break;
    if (aseq < seq) return fail(At(AmountsWhere(aseq, s.dataId), "no such account"));
    Row a(am);
    auto set = a.Int(1, "amount_set", 1, 2);
    auto slot = a.Int(2, "slot", 0, StKAMOKUSUMINFO::kSlots - 1);
    auto debit = a.Int(3, "debit", kI64Min, kI64Max, 0);
    auto credit = a.Int(4, "credit", kI64Min, kI64Max, 0);
    // The repeat check compares only with the amount row just before it.
    if (!a.failed() && set == s.lastSet && slot == s.lastSlot)
      a.Fail("set " + std::to_string(set) + " slot " + std::to_string(slot) + " is given twice");
    if (a.failed()) return fail(At(AmountsWhere(seq, s.dataId), a.fault()));
    s.lastSet = set;
    s.lastSlot = slot;
    std::size_t debitOff = set == 1 ? StKAMOKUSUMINFO::kDebit1 : StKAMOKUSUMINFO::kDebit2;
    std::size_t creditOff = set == 1 ? StKAMOKUSUMINFO::kCredit1 : StKAMOKUSUMINFO::kCredit2;
    auto k = static_cast<std::size_t>(slot);
    rec::PutI64(p, debitOff + 8 * k, debit);
    rec::PutI64(p, creditOff + 8 * k, credit);
    s.amountPending = false;
  }
  if (!why.empty()) return fail(why);

  *record = out;
  return 0;
}

AccountReader::AccountReader(const std::string& dataId, int amountSet) {
  Database& s = TheDatabase();
  // Without an open database the reader has no source, so Current is false and Next returns
  // kNoMoreData.
  if (!s.db) return;
  generation_ = s.generation;
  std::unique_ptr<ReadAhead>& pending = PendingReadAhead();
  // The read-ahead is taken only when it was made for the same data set, amount set and
  // generation; moving it leaves none pending.
  if (pending && pending->Serves(dataId, amountSet, s.generation)) {
    ahead_ = std::move(pending);
    return;
  }
  std::string fault;
  streams_ = OpenStreams(s.db, dataId, amountSet, &fault);
  if (!streams_) {
    failed_ = true;
    ReportReadFault(fault);
  }
}

AccountReader::~AccountReader() = default;

bool AccountReader::Current() const {
  return (streams_ || ahead_ || failed_) && generation_ == TheDatabase().generation;
}

int AccountReader::Next(StKAMOKUSUMINFO* record) {
  // A reader made under an older generation, or one with no source, yields no data instead of
  // reading a changed database.
  if (generation_ != TheDatabase().generation || (!streams_ && !ahead_ && !failed_))
    return kNoMoreData;
  if (failed_) return kDamagedRow;
  if (ended_) return kNoMoreData;
  int rc = 0;
  std::string fault;
  if (ahead_) {
    // A new batch is taken only when the last one is used up. An empty batch leaves *record
    // unchanged and passes Take's code through.
    if (next_ == batch_.size()) {
      next_ = 0;
      batch_ = ahead_->Take(&rc, &fault);
    }
    if (next_ < batch_.size()) *record = batch_[next_++];
  } else {
    rc = ReadNext(*streams_, record, &fault);
  }
  // A damaged row is reported once; later calls return kDamagedRow without reading. Any other
  // nonzero code ends the reader for good.
  if (rc == kDamagedRow) {
    failed_ = true;
    ReportReadFault(fault);
  } else if (rc != 0) {
    ended_ = true;
  } else {
    ++position_;
  }
  return rc;
}

}  // namespace engine::detail
