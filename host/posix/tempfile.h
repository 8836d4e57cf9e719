// Temporary files beside their targets, named "~stmtlink-PID-N.tmp", and the
// registry that removes those this process still holds when it ends: at exit
// and on SIGTERM, SIGINT and SIGHUP.
#pragma once
#include <string>
#include <string_view>

#include "host/env.h"

namespace platform {

// The process id in a name NextTemporaryName (host/env.h) gave out; 0 for
// any other name.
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
