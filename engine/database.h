// The stand-in's database as its parts share it: the connection Initiate
// opened, what it loaded, and the path the worker of the read-ahead opens
// again.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "engine/engine_state.h"

namespace engine::detail {

// How long a reader waits for another connection's lock on the database
// file: the read-ahead reads it on a connection of its own, and where the
// system's file locks make one reader wait for the other's moment (Windows,
// Wine) a short wait is no failure.
inline constexpr int kBusyTimeoutMs = 5000;

struct Database {
  std::string path;              // host path given by SetDatabasePath
  sqlite3* memory = nullptr;     // UseInMemoryDatabase
  sqlite3* file = nullptr;       // the file connection Initiate opened
  sqlite3* db = nullptr;         // the connection of the loaded data, or none
  std::string name;              // the database as messages name it
  std::uint64_t generation = 0;  // changes with every connection or close
  Data data;
  std::string lastError;
};

// The engine's one database.
Database& TheDatabase();

// A fault met by a read: one line on stderr, as Initiate's faults.
void ReportReadFault(const std::string& fault);

}  // namespace engine::detail
