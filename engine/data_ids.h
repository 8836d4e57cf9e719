// The forms in which the engine's tables may name a data ID, and binding
// them to the reads.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

namespace engine::detail {

// The forms in which a row may name a CP932 data ID: TEXT holds its UTF-8
// reading, BLOB its bytes, and a decimal number may be stored as INTEGER.
struct IdForms {
  std::optional<std::string> text;
  std::string blob;
  std::optional<std::int64_t> integer;
};

IdForms FormsOf(const std::string& dataId);

// Binds the forms to ?1, ?2 and ?3; a form the ID lacks matches nothing.
void BindForms(sqlite3_stmt* st, const IdForms& f);

// Which of the ID's forms occur in the table's data_id column, as bits: 1
// text, 2 blob, 4 integer (one seek each over the table's key).
unsigned FormsPresent(sqlite3* db, const char* table, const IdForms& f);

// Whether a mask of FormsPresent names at most one form.
bool OneForm(unsigned mask);

// Binds the one form that occurs to ?4 (the bytes when none does), or all of
// them to ?1-?3.
void BindRead(sqlite3_stmt* st, const IdForms& f, unsigned mask);

}  // namespace engine::detail
