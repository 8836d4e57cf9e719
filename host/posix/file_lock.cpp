// The POSIX Env's lock: flock on a lock file beside the locked path.
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "host/posix/posix_env.h"

namespace platform {

namespace {

// Owns the descriptor; copying is deleted so that it is closed exactly once.
class HostFileLock : public FileLock {
 public:
  explicit HostFileLock(int fd) : fd_(fd) {}
  ~HostFileLock() override { ::close(fd_); }  // closing lets the lock go
  HostFileLock(const HostFileLock&) = delete;
  HostFileLock& operator=(const HostFileLock&) = delete;

 private:
  int fd_;
};

}  // namespace

Status PosixEnv::LockFile(const std::string& path, int waitMs, std::unique_ptr<FileLock>* lock) {
  lock->reset();
  std::optional<std::string> host = ToHost(path);
  if (!host) return Unmapped(path);
  const std::string lockPath = *host + ".lock";
  if (!Allow("open", lockPath)) return Status::FromErrno(errno, lockPath);
  // Read access is enough for the lock, so runs of other users share it.
  int fd;
  do {
    // The open is retried while a signal interrupts it. Creating the file needs write access to
    // the folder.
    fd = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Status::FromErrno(errno, lockPath);
  // Wrapping the descriptor right away means every later return closes it.
  auto held = std::make_unique<HostFileLock>(fd);
  if (!Allow("lock", lockPath)) return Status::FromErrno(errno, lockPath);
  struct timespec start {};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    // A non-blocking attempt is polled every 10 ms until waitMs has passed on the monotonic clock.
    // A waitMs of 0 or less allows a single attempt.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      *lock = std::move(held);
      return Status();
    }
    // Any error other than contention or interruption ends the wait at once.
    if (errno != EWOULDBLOCK && errno != EINTR) return Status::FromErrno(errno, lockPath);
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    long elapsedMs = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (elapsedMs >= waitMs) {
      return Status::Error(EWOULDBLOCK, lockPath,
                           "still locked by another run after " + std::to_string(waitMs) + " ms");
    }
    struct timespec pause {
      0, 10 * 1000 * 1000
    };
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace platform
