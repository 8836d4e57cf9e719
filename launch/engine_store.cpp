/*
 * Gives the launcher a narrow view of an engine database through SQLite. It lists the data sets,
 * reads the current user's selection row, switches that selection for a run and puts it back. Text
 * is compared and converted the engine's way, as CP932 bytes. Stored text may be a CP932 BLOB or
 * UTF-8 text. The expected order is CurrentSelection once, then Select any number of times with
 * the same Selection, then Restore. addedRowid_ carries the row inserted for a user who had none
 * between these calls.
 */
#include "launch/engine_store.h"

#include "engine/sqlite/statement.h"
#include "host/cp932.h"

namespace launch {

namespace {

// Used both to read the current user and as the user_id of an inserted row. A missing setting
// yields the empty user.
const char* kCurrentUserValue =
    "coalesce((SELECT value FROM engine_settings WHERE name = 'current_user'), '')";

// A text column as the engine reads it: UTF-8 text, or a BLOB of CP932 bytes.
std::string Cp932Bytes(sqlite3_stmt* st, int col) {
  // A BLOB is returned byte for byte. A text value is converted from UTF-8 to CP932, and the raw
  // bytes are kept when the conversion fails. A NULL column gives an empty string.
  const char* p = static_cast<const char*>(sqlite3_column_blob(st, col));
  std::string raw(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st, col)));
  if (sqlite3_column_type(st, col) == SQLITE_BLOB) return raw;
  auto cp = platform::Utf8ToCp932(raw);
  return cp ? *cp : raw;
}

// For display and for matching --company: CP932 bytes turned back into UTF-8.
std::string Utf8Text(sqlite3_stmt* st, int col) {
  return platform::Cp932ToUtf8(Cp932Bytes(st, col));
}

// Returns false, so callers can write `return Fail(...), std::nullopt` or `return Fail(...)`.
bool Fail(sqlite3* db, std::string* error) {
  *error = sqlite3_errmsg(db);
  return false;
}

using sqlite::Statement;

}  // namespace

// sqlite3_close accepts a null handle, so an object holding none still closes quietly.
EngineStore::~EngineStore() { sqlite3_close(db_); }

std::unique_ptr<EngineStore> EngineStore::Open(const std::string& path, std::string* error) {
  sqlite3* db = nullptr;
  // Opened without SQLITE_OPEN_CREATE, so a missing file fails instead of creating an empty
  // database.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    *error = db ? sqlite3_errmsg(db) : "cannot be opened";
    // SQLite may hand back a handle even when the open fails; it is closed here so only a working
    // handle reaches an EngineStore.
    sqlite3_close(db);
    return nullptr;
  }
  // A program of the run may still be closing the database.
  sqlite3_busy_timeout(db, 10000);
  // The constructor is private, so Open is the only way to get a store, and every store holds an
  // open database.
  return std::unique_ptr<EngineStore>(new EngineStore(db));
}

std::optional<std::vector<DataSet>> EngineStore::DataSets(std::string* error) {
  Statement st(db_,
               "SELECT cursor_order, data_id, data_no, company_name, period_start, period_end "
               "FROM data_sets ORDER BY cursor_order");
  // The comma operator stores the error message and then returns nullopt.
  if (!st.ok()) return Fail(db_, error), std::nullopt;
  std::vector<DataSet> sets;
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    DataSet d;
    d.cursorOrder = sqlite3_column_int64(st.get(), 0);
    d.dataId = Utf8Text(st.get(), 1);
    d.dataNo = sqlite3_column_int64(st.get(), 2);
    d.companyName = Utf8Text(st.get(), 3);
    d.periodStart = sqlite3_column_int64(st.get(), 4);
    d.periodEnd = sqlite3_column_int64(st.get(), 5);
    sets.push_back(std::move(d));
  }
  // The step loop stops at the first non-row result; anything but SQLITE_DONE is an error with
  // SQLite's message.
  if (rc != SQLITE_DONE) return Fail(db_, error), std::nullopt;
  return sets;
}

std::optional<Selection> EngineStore::CurrentSelection(std::string* error) {
  Statement user(db_, std::string("SELECT ") + kCurrentUserValue);
  // The coalesce always yields one row, so a missing row here means an SQLite failure.
  if (!user.ok() || sqlite3_step(user.get()) != SQLITE_ROW) return Fail(db_, error), std::nullopt;
  const std::string current = Cp932Bytes(user.get(), 0);
  // User IDs compare as the engine compares them: by their CP932 bytes.
  Statement st(db_, "SELECT rowid, user_id, selected_first, selected_second FROM users");
  if (!st.ok()) return Fail(db_, error), std::nullopt;
  Selection s;
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    // Rows are matched in this loop, not in a WHERE clause, so that a BLOB id and a text id with
    // the same CP932 bytes count as equal.
    if (Cp932Bytes(st.get(), 1) != current) continue;
    s.hadRow = true;
    s.rowid = sqlite3_column_int64(st.get(), 0);
    s.first = sqlite3_column_int64(st.get(), 2);
    s.second = sqlite3_column_int64(st.get(), 3);
    // The first matching row wins. With no match, hadRow stays false and the other fields stay 0.
    return s;
  }
  if (rc != SQLITE_DONE) return Fail(db_, error), std::nullopt;
  return s;
}

// Binds a, b, c to ?1, ?2, ?3 as far as the statement has parameters. The DELETE below has one, so
// its b and c are ignored. The statement must finish in a single step.
bool EngineStore::Exec(const std::string& sql, std::int64_t a, std::int64_t b, std::int64_t c,
                       std::string* error) {
  Statement st(db_, sql);
  if (!st.ok()) return Fail(db_, error);
  const int params = sqlite3_bind_parameter_count(st.get());
  const std::int64_t values[] = {a, b, c};
  for (int i = 0; i < params && i < 3; ++i) sqlite3_bind_int64(st.get(), i + 1, values[i]);
  if (sqlite3_step(st.get()) != SQLITE_DONE) return Fail(db_, error);
  return true;
}

bool EngineStore::Select(const Selection& found, std::int64_t dataNo, std::string* error) {
  // The found row is changed in selected_second only; selected_first is left as it was until
  // Restore.
  if (found.hadRow)
    return Exec("UPDATE users SET selected_second = ?1 WHERE rowid = ?2", dataNo, found.rowid, 0,
                error);
  // The user's row is added once and updated for each later data set.
  Statement st(db_, std::string("SELECT rowid FROM users WHERE rowid = ?1"));
  if (!st.ok()) return Fail(db_, error);
  // Bound even when addedRowid_ is 0; the guard on the next line then skips the step.
  sqlite3_bind_int64(st.get(), 1, addedRowid_);
  // A row inserted by an earlier Select is reused while it still exists, so several data sets in
  // one --each run add at most one row.
  if (addedRowid_ != 0 && sqlite3_step(st.get()) == SQLITE_ROW)
    return Exec("UPDATE users SET selected_second = ?1 WHERE rowid = ?2", dataNo, addedRowid_, 0,
                error);
  // The new row is made with selected_first 0 and the data number as selected_second.
  if (!Exec(std::string("INSERT INTO users (user_id, selected_first, selected_second) VALUES (") +
                kCurrentUserValue + ", 0, ?1)",
            dataNo, 0, 0, error))
    return false;
  // Remembered so that a later Select updates this row and Restore deletes it.
  addedRowid_ = sqlite3_last_insert_rowid(db_);
  return true;
}

bool EngineStore::Restore(const Selection& found, std::string* error) {
  // Writes back both numbers taken before the launch, undoing whatever the run changed in that
  // row.
  if (found.hadRow)
    return Exec("UPDATE users SET selected_first = ?1, selected_second = ?2 WHERE rowid = ?3",
                found.first, found.second, found.rowid, error);
  // No row was found and none was added, so there is nothing to undo.
  if (addedRowid_ == 0) return true;
  // addedRowid_ is cleared only after the delete succeeds, so a failed restore can be tried again.
  if (!Exec("DELETE FROM users WHERE rowid = ?1", addedRowid_, 0, 0, error)) return false;
  addedRowid_ = 0;
  return true;
}

}  // namespace launch
