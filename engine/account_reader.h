// The two ordered reads of one data set's accounts and their amounts, turned
// into the engine's account records: read by an AccountReader itself or by
// the worker of the read-ahead.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/engine_state.h"
#include "engine/loaders.h"
#include "engine/records.h"
#include "engine/sqlite/statement.h"

namespace engine::detail {

struct AccountReader::Streams {
  Streams(sqlite3* db, bool accountsOneForm, bool amountsOneForm)
      : accounts(db, AccountsSql(accountsOneForm)), amounts(db, AmountsSql(amountsOneForm)) {}
  std::string dataId;  // CP932
  sqlite::Statement accounts;
  sqlite::Statement amounts;
  bool amountPending = false;  // amounts holds a row not yet used
  bool amountsDone = false;
  std::optional<std::int64_t> lastSeq;
  std::int64_t lastSet = 0, lastSlot = -1;  // the previous amount of lastSeq
};

using Streams = AccountReader::Streams;

// The two ordered queries of a data set's accounts and their amounts on a
// connection; null with the fault when they cannot be prepared.
std::unique_ptr<Streams> OpenStreams(sqlite3* db, const std::string& dataId, int amountSet,
                                     std::string* fault);

// The next account of the streams: 0 with *record; kNoMoreData after the
// last; kDamagedRow with the fault. Not called again after either: the
// reader keeps its end.
int ReadNext(Streams& s, StKAMOKUSUMINFO* record, std::string* fault);

}  // namespace engine::detail
