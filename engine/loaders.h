// Loading an engine database: the small tables read and checked whole, the
// rest checked by keys, and the reads of a run prepared once to find their
// columns.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

#include "engine/engine_state.h"

namespace engine::detail {

// Supplies the missing tables, then loads and checks the database into d;
// false with the fault.
bool Load(sqlite3* db, Data& d, std::string* error);
// Only what selects the data set: the settings, users and data sets, for a
// reader that follows a Load made elsewhere (the read-ahead's worker).
bool LoadSelection(sqlite3* db, Data& d, std::string* error);

// The reads of one data set's accounts and amounts. With the ID stored in one
// form the table's key delivers the rows in order; rows that mix forms are
// sorted by the query.
std::string AccountsSql(bool oneForm);
std::string AmountsSql(bool oneForm);
// A saved text by the data ID's forms (?1-?3) and kind (?4).
extern const char kSavedSql[];

// The content of saved_statements' row rowid through SQLite's incremental
// reads, a slice at a time: TEXT (UTF-8) converted to CP932, BLOB as it is,
// in a buffer of its size. False when it cannot be read so or breaks a
// limit; reading it whole then tells why.
bool ReadContentInSlices(sqlite3* db, std::int64_t rowid, bool text, TextBuffer* content,
                         std::size_t* size);
// The database's data_version (changed by every commit of another
// connection); nullopt when it cannot be read.
std::optional<std::int64_t> DataVersion(sqlite3* db);

// The rows as faults name them.
std::string AccountWhere(std::int64_t seq, const std::string& dataId);
std::string AmountsWhere(std::int64_t seq, const std::string& dataId);
std::string SavedWhere(long kind, const std::string& dataId);

}  // namespace engine::detail
