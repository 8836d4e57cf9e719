// The launcher's narrow view of an engine database: the data sets, and the
// current user's selection that the caller switches before each run.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace launch {

struct DataSet {
  std::int64_t cursorOrder = 0;
  std::string dataId;  // UTF-8 (a CP932 value converted)
  std::int64_t dataNo = 0;
  std::string companyName;  // UTF-8
  std::int64_t periodStart = 0;
  std::int64_t periodEnd = 0;
};

// The current user's row of `users`, as found before the launcher changed it.
struct Selection {
  bool hadRow = false;
  std::int64_t rowid = 0;
  std::int64_t first = 0;
  std::int64_t second = 0;
};

class EngineStore {
 public:
  ~EngineStore();
  // Opens an existing database for reading and writing; nullopt with a
  // message when it cannot.
  static std::unique_ptr<EngineStore> Open(const std::string& path, std::string* error);

  // The data sets in cursor order.
  std::optional<std::vector<DataSet>> DataSets(std::string* error);
  // The current user's selection as it stands.
  std::optional<Selection> CurrentSelection(std::string* error);
  // Makes data number `dataNo` the current user's selected data set (the
  // second selection number), adding the user's row when there is none.
  bool Select(const Selection& found, std::int64_t dataNo, std::string* error);
  // Puts the selection back as it was found.
  bool Restore(const Selection& found, std::string* error);

 private:
  explicit EngineStore(sqlite3* db) : db_(db) {}
  bool Exec(const std::string& sql, std::int64_t a, std::int64_t b, std::int64_t c,
            std::string* error);
  sqlite3* db_;
  std::int64_t addedRowid_ = 0;  // the user's row the launcher added, 0 when none
};

}  // namespace launch
