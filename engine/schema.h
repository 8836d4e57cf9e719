// The engine database's tables, as SQL text (SchemaSql in engine_db.h).
#pragma once
#include <sqlite3.h>

#include <string>

namespace engine::detail {

// Creates, in the temporary schema, the tables that the database lacks. A
// database without data sets is not an engine database at all: false with
// the fault.
bool SupplyMissingTables(sqlite3* db, std::string* error);

}  // namespace engine::detail
