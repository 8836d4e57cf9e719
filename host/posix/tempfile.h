// Temporary files beside their targets, named "~stmtlink-PID-N.tmp", and the
// registry that removes those this process still holds when it ends: at exit
// and on SIGTERM, SIGINT and SIGHUP.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// A name not yet given out by this process: "~stmtlink-PID-N.tmp".
std::string NextTemporaryName();
// The process id in such a name; 0 for any other name.
long TemporaryOwner(std::string_view name);

// Holds a temporary file's host path in the registry while it lives, unless
// released first (once the file was renamed or removed).
class PendingTemporary {
 public:
  explicit PendingTemporary(const std::string& hostPath);
  ~PendingTemporary() { Release(); }
  PendingTemporary(const PendingTemporary&) = delete;
  PendingTemporary& operator=(const PendingTemporary&) = delete;
  void Release();

 private:
  int slot_;  // -1 when none (released, or the registry was full)
};

// Removes the temporary files that this process still holds.
void RemovePendingTemporaries();

}  // namespace platform
