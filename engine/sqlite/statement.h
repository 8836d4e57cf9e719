// A prepared SQLite statement that is finalized on every path, and one-shot
// SQL text. The callers read the columns through sqlite3's own calls.
#pragma once
#include <sqlite3.h>

#include <string>

namespace sqlite {

class Statement {
 public:
  // A statement that fails to prepare is not ok(); Error() then says why.
  Statement(sqlite3* db, const std::string& text);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return st_ != nullptr; }
  // SQLITE_ROW, SQLITE_DONE or an error.
  int Step() { return sqlite3_step(st_); }
  sqlite3_stmt* get() const { return st_; }
  // The connection's latest error message.
  std::string Error() const;

 private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
};

// Runs SQL text of any number of statements; false with the message on the
// first error (error may be null).
bool Exec(sqlite3* db, const std::string& text, std::string* error);

}  // namespace sqlite
