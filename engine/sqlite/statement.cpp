/*
 * Owns a prepared statement from construction to destruction and runs one-shot SQL text, copying
 * SQLite's error message into a std::string before that message's memory is released.
 */
#include "engine/sqlite/statement.h"

namespace sqlite {

Statement::Statement(sqlite3* db, const std::string& text) : db_(db) {
  if (sqlite3_prepare_v2(db, text.c_str(), -1, &st_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st_);
    st_ = nullptr;
  }
}

Statement::~Statement() { sqlite3_finalize(st_); }

std::string Statement::Error() const { return sqlite3_errmsg(db_); }

bool Exec(sqlite3* db, const std::string& text, std::string* error) {
  char* msg = nullptr;
  if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, &msg) == SQLITE_OK) return true;
  // sqlite3_exec's own message is preferred; it is allocated by SQLite and freed just below.
  if (error) *error = msg ? msg : sqlite3_errmsg(db);
  sqlite3_free(msg);
  return false;
}

}  // namespace sqlite
