/*
 * Tracks the temporary files of open replacing files in a fixed table of 64 slots, so they can be
 * removed at exit or from a signal handler, and reads the owning process id back out of a
 * temporary's name. A PendingTemporary claims a slot when constructed and frees it on Release or
 * destruction. The first registration installs the atexit and signal cleanup exactly once. A slot
 * is claimed by moving it from 0 to 1, then filled, and only then published as 2, so the remover
 * never unlinks a half-copied path.
 */
#include "host/posix/tempfile.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>

namespace platform {

namespace {

// Temporary files of replacing files still open, for removal at exit or on a
// signal: fixed slots that a signal handler may read without locking.
struct PendingSlot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 holds a path
  char path[4096];
};
PendingSlot gPending[64];

// After removal, the default action is restored and the signal raised again, so the process ends
// as that signal would have ended it.
void RemovePendingAtSignal(int sig) {
  RemovePendingTemporaries();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void InstallPendingCleanup() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::atexit(RemovePendingTemporaries);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
      struct sigaction old {};
      // The handler is installed only where the disposition is still the default, so ignored
      // signals and existing handlers are kept.
      if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
      struct sigaction now {};
      now.sa_handler = RemovePendingAtSignal;
      sigemptyset(&now.sa_mask);
      ::sigaction(sig, &now, nullptr);
    }
  });
}

int RegisterPending(const std::string& hostPath) {
  // Too long a path, or all 64 slots busy, returns -1, and that file is simply not tracked.
  if (hostPath.size() >= sizeof gPending[0].path) return -1;
  InstallPendingCleanup();
  for (int i = 0; i < static_cast<int>(std::size(gPending)); ++i) {
    int expected = 0;
    if (gPending[i].state.compare_exchange_strong(expected, 1)) {
      std::memcpy(gPending[i].path, hostPath.c_str(), hostPath.size() + 1);
      gPending[i].state.store(2);
      return i;
    }
  }
  return -1;
}

void UnregisterPending(int slot) {
  if (slot >= 0) gPending[slot].state.store(0);
}

}  // namespace

long TemporaryOwner(std::string_view name) {
  std::string_view prefix = kTemporaryPrefix, suffix = kTemporarySuffix;
  if (name.size() <= prefix.size() + suffix.size() || name.substr(0, prefix.size()) != prefix ||
      name.substr(name.size() - suffix.size()) != suffix) {
    return 0;
  }
  std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  std::size_t dash = middle.find('-');
  // Digits are needed on both sides of the dash; for example, "~stmtlink-1234-7.tmp" gives 1234.
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == middle.size()) return 0;
  long pid = 0;
  for (std::size_t i = 0; i < middle.size(); ++i) {
    if (i == dash) continue;
    if (middle[i] < '0' || middle[i] > '9') return 0;
    // Accumulation stops once the value reaches 100000000, which avoids overflow while the result
    // stays positive.
    if (i < dash && pid < 100000000) pid = pid * 10 + (middle[i] - '0');
  }
  return pid;
}

PendingTemporary::PendingTemporary(const std::string& hostPath)
    : slot_(RegisterPending(hostPath)) {}

void PendingTemporary::Release() {
  UnregisterPending(slot_);
  slot_ = -1;
}

void RemovePendingTemporaries() {
  // Reads only atomics and fixed buffers, so the signal handler can call this.
  for (PendingSlot& slot : gPending) {
    if (slot.state.load() == 2) ::unlink(slot.path);
  }
}

}  // namespace platform
