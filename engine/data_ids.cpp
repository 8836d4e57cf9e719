/*
 * Works out the TEXT, BLOB and INTEGER forms a CP932 data ID may take in a row, finds which of
 * them a table holds, and binds them to a read. FormsOf feeds both FormsPresent and BindRead, and
 * BindRead's choice between ?4 and ?1-?3 rests on the mask that FormsPresent returned for the same
 * forms.
 */
#include "engine/data_ids.h"

#include <cerrno>
#include <cstdlib>

#include "engine/sqlite/statement.h"
#include "host/cp932.h"

namespace engine::detail {

IdForms FormsOf(const std::string& dataId) {
  IdForms f;
  f.blob = dataId;
  std::string utf8 = platform::Cp932ToUtf8(dataId);
  // The UTF-8 reading is kept only when it converts back to the same bytes, so an ID that does not
  // round-trip gets no text form.
  if (platform::Utf8ToCp932(utf8) == dataId) f.text = std::move(utf8);
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(dataId.c_str(), &end, 10);
  // The whole ID must parse without overflow and print back identically: "42" gets 42, while "042"
  // and "+42" get no integer form.
  if (!dataId.empty() && errno == 0 && *end == '\0' && std::to_string(v) == dataId) f.integer = v;
  return f;
}

void BindForms(sqlite3_stmt* st, const IdForms& f) {
  if (f.text) {
    sqlite3_bind_text(st, 1, f.text->data(), static_cast<int>(f.text->size()), SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_null(st, 1);
  }
  sqlite3_bind_blob(st, 2, f.blob.data(), static_cast<int>(f.blob.size()), SQLITE_TRANSIENT);
  if (f.integer) {
    sqlite3_bind_int64(st, 3, *f.integer);
  } else {
    sqlite3_bind_null(st, 3);
  }
}

unsigned FormsPresent(sqlite3* db, const char* table, const IdForms& f) {
  std::string sql = "SELECT ";
  for (int i = 1; i <= 3; ++i) {
    if (i > 1) sql += ", ";
    sql += "EXISTS (SELECT 1 FROM ";
    sql += table;
    sql += " WHERE data_id = ?" + std::to_string(i) + ")";
  }
  sqlite::Statement q(db, sql);
  if (!q.ok()) return 0;
  BindForms(q.get(), f);
  if (q.Step() != SQLITE_ROW) return 0;
  unsigned mask = 0;
  for (int i = 0; i < 3; ++i)
    if (sqlite3_column_int(q.get(), i) != 0) mask |= 1u << i;
  return mask;
}

// Clearing the lowest set bit leaves zero only for 0 or a single bit: 4 & 3 is 0, but 5 & 4 is 4.
bool OneForm(unsigned mask) { return (mask & (mask - 1)) == 0; }

void BindRead(sqlite3_stmt* st, const IdForms& f, unsigned mask) {
  // A mask of 0 counts as one form and reaches the last branch, which binds the bytes. With a mask
  // from FormsPresent on the same forms, bit 1 or 4 is set only for a form that was bound, so its
  // optional holds a value.
  if (!OneForm(mask)) {
    BindForms(st, f);
  } else if (mask == 1) {
    sqlite3_bind_text(st, 4, f.text->data(), static_cast<int>(f.text->size()), SQLITE_TRANSIENT);
  } else if (mask == 4) {
    sqlite3_bind_int64(st, 4, *f.integer);
  } else {
    sqlite3_bind_blob(st, 4, f.blob.data(), static_cast<int>(f.blob.size()), SQLITE_TRANSIENT);
  }
}

}  // namespace engine::detail
