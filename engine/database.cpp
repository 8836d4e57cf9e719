/*
 * Keeps the engine's single database record and its life cycle. OpenAndLoad reuses the in-memory
 * connection or opens the file read-only, loads it into Data, and publishes data, db and name only
 * on success. Close drops the bound read-ahead, closes the file connection, bumps generation and
 * empties the data, but leaves the in-memory connection open; UseInMemoryDatabase and Reset manage
 * that one. FindDataSet, SelectedDataSet and CountAccounts read what was loaded.
 */
#include "engine/database.h"

#include <cstdio>
#include <utility>

#include "engine/data_ids.h"
#include "engine/engine_db.h"
#include "engine/loaders.h"
#include "engine/read_ahead.h"
#include "engine/row.h"
#include "engine/sqlite/statement.h"
#include "host/cp932.h"

namespace engine {

using detail::Database;
using detail::TheDatabase;

namespace {

// A statement may still be open in an account reader: the connection then
// goes once the reader finalizes it.
void CloseDb(sqlite3*& db) {
  if (db) sqlite3_close_v2(db);
  db = nullptr;
}

}  // namespace

namespace detail {

Database& TheDatabase() {
  static Database d;
  return d;
}

void ReportReadFault(const std::string& fault) {
  std::string line = "engine database " + TheDatabase().name + ": " + fault;
  // The fault may quote a database text that is not UTF-8.
  std::fprintf(stderr, "stmtlink: %s\n", platform::ValidUtf8(line).c_str());
}

const Data& Loaded() { return TheDatabase().data; }

bool OpenAndLoad(std::string* error) {
  Database& s = TheDatabase();
  // Closing first means a failed open leaves no earlier data or connection in place.
  Close();
  sqlite3* db = s.memory;
  // An in-memory database takes precedence over any path that is set.
  std::string name = s.memory ? std::string("(in memory)") : s.path;
  if (!db) {
    if (s.path.empty()) {
      *error = "engine database: no database path is set";
      s.lastError = *error;
      return false;
    }
    int rc = sqlite3_open_v2(s.path.c_str(), &s.file,
                             // One thread uses the connection: no lock per call.
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      *error = "engine database " + name +
               ": cannot open: " + (s.file ? sqlite3_errmsg(s.file) : sqlite3_errstr(rc));
      CloseDb(s.file);
      s.lastError = *error;
      return false;
    }
    db = s.file;
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
  }
  Data d;
  std::string fault;
  if (!Load(db, d, &fault)) {
    *error = "engine database " + name + ": " + fault;
    // Only the file connection is closed here, so a failed load keeps the in-memory database for
    // another try.
    CloseDb(s.file);
    s.lastError = *error;
    return false;
  }
  s.data = std::move(d);
  s.db = db;
  s.name = name;
  s.lastError.clear();
  return true;
}

void Close() {
  Database& s = TheDatabase();
  DropBoundReadAhead();
  CloseDb(s.file);
  s.db = nullptr;
  ++s.generation;
  s.data = Data();
}

const DataSet* FindDataSet(const std::string& dataId) {
  for (const auto& ds : TheDatabase().data.dataSets)
    if (ds.dataId == dataId) return &ds;
  return nullptr;
}

const DataSet* SelectedDataSet(const Data& d) {
  auto user = d.users.find(d.settings.currentUser);
  // An unknown current user reads as data number 0, so a data set numbered 0 is then selected.
  const long second = user == d.users.end() ? 0 : user->second.second;
  for (const auto& ds : d.dataSets)
    if (ds.dataNo == second) return &ds;
  return nullptr;
}

// The second set needs a successful tax read and a non-zero flag: taxResult 0 with flag 1 gives 2,
// and taxResult 3 gives 1 whatever the flag.
int AmountSetOf(const DataSet& ds) { return ds.taxResult == 0 && ds.taxFlag != 0 ? 2 : 1; }

std::uint64_t CountAccounts(const std::string& dataId) {
  Database& s = TheDatabase();
  if (!s.db) return 0;
  // A missing connection, a failed prepare or a failed step all give 0, the same as an empty data
  // set.
  sqlite::Statement q(s.db, "SELECT count(*) FROM accounts WHERE data_id IN (?1, ?2, ?3)");
  if (!q.ok()) return 0;
  BindForms(q.get(), FormsOf(dataId));
  if (q.Step() != SQLITE_ROW) return 0;
  return static_cast<std::uint64_t>(sqlite3_column_int64(q.get(), 0));
}

}  // namespace detail

void SetDatabasePath(const std::string& hostPath) { TheDatabase().path = hostPath; }

bool UseInMemoryDatabase(const std::string& sql, std::string* error) {
  Database& s = TheDatabase();
  detail::Close();
  CloseDb(s.memory);
  std::string msg;
  // The schema runs before the caller's SQL, so that SQL can fill its tables.
  if (sqlite3_open(":memory:", &s.memory) != SQLITE_OK ||
      !sqlite::Exec(s.memory, SchemaSql(), &msg) || !sqlite::Exec(s.memory, sql, &msg)) {
    if (msg.empty() && s.memory) msg = sqlite3_errmsg(s.memory);
    CloseDb(s.memory);
    if (error) *error = msg;
    return false;
  }
  return true;
}

void Reset() {
  // The order is pending read-ahead, loaded data, engine objects, and last the in-memory
  // connection and path.
  detail::PendingReadAhead().reset();
  detail::Close();
  detail::ResetObjects();
  Database& s = TheDatabase();
  CloseDb(s.memory);
  s.path.clear();
  s.lastError.clear();
}

// Set by a failed OpenAndLoad, and cleared by a successful one or by Reset.
const std::string& LastInitiateError() { return TheDatabase().lastError; }

}  // namespace engine
