// An open file of the POSIX Env.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/posix/host_paths.h"
#include "host/posix/posix_env.h"

namespace platform {

namespace {

// Owns the descriptor and closes it on destruction; env_ must outlive the file because every write
// and the close consult its hook.
class HostFile : public File {
 public:
  HostFile(PosixEnv& env, int fd, std::string hostPath)
      : env_(env), fd_(fd), hostPath_(std::move(hostPath)) {}
  ~HostFile() override { Close(); }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  // Loops until size bytes are read or end of file, retrying on EINTR; got receives the count even
  // when an error ends the loop early.
  Status Read(void* buffer, std::size_t size, std::size_t* got) override {
    std::size_t total = 0;
    char* out = static_cast<char*>(buffer);
    Status status = fd_ >= 0 ? Status() : Status::FromErrno(EBADF, hostPath_);
    while (status && total < size) {
      ssize_t n = ::read(fd_, out + total, size - total);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) status = Status::FromErrno(errno, hostPath_);
      // A zero return is end of file, so a short count with an ok status means the file ran out.
      if (n <= 0) break;
      total += static_cast<std::size_t>(n);
    }
    if (got) *got = total;
    return status;
  }

  Status Write(const void* data, std::size_t size) override {
    if (fd_ < 0) return Status::FromErrno(EBADF, hostPath_);
    // The hook is asked once per Write call, not for each partial write.
    if (!env_.Allow("write", hostPath_)) return Status::FromErrno(errno, hostPath_);
    const char* in = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
      ssize_t n = ::write(fd_, in + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Status::FromErrno(errno, hostPath_);
      // A write that accepts no bytes is reported as a full disk rather than looping forever.
      if (n == 0) return Status::FromErrno(ENOSPC, hostPath_);
      done += static_cast<std::size_t>(n);
    }
    return Status();
  }

  Status Close() override {
    if (fd_ < 0) return closeStatus_;
    int fd = fd_;
    // Clearing fd_ first makes Close idempotent: later calls, including the destructor's, return
    // the stored status.
    fd_ = -1;
    bool allowed = env_.Allow("close", hostPath_);
    int saved = errno;
    // The host close runs even when the hook refused, so the descriptor is released either way;
    // the refusal's EIO is then restored over close's errno.
    bool closed = ::close(fd) == 0;
    if (!allowed) errno = saved;
    if (!(allowed && closed)) closeStatus_ = Status::FromErrno(errno, hostPath_);
    return closeStatus_;
  }

 private:
  PosixEnv& env_;
  int fd_;
  std::string hostPath_;
  Status closeStatus_;
};

}  // namespace

Status PosixEnv::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  // The output is cleared first, so every failure leaves it empty.
  file->reset();
  std::optional<std::string> host = ToHost(path);
  if (!host) return Unmapped(path);
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::Read:
      flags |= O_RDONLY;
      break;
    case OpenMode::Write:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case OpenMode::ReadWrite:
      flags |= O_RDWR;
      break;
  }
  struct stat st;
  // Any mode that writes is refused on a read-only-attribute file, even for root; if stat fails,
  // as for a missing file, the check is skipped so O_CREAT can create it.
  if (mode != OpenMode::Read && ::stat(host->c_str(), &st) == 0 && IsReadOnlyFile(st)) {
    return Status::FromErrno(EACCES, *host);
  }
  if (!Allow("open", *host)) return Status::FromErrno(errno, *host);
  int fd;
  do {
    fd = ::open(host->c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Status::FromErrno(errno, *host);
  // Opening a folder read-only succeeds on POSIX, so fstat is what catches it.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {  // a folder is not a file
    ::close(fd);
    return Status::FromErrno(EISDIR, *host);
  }
  *file = std::make_unique<HostFile>(*this, fd, *host);
  return Status();
}

}  // namespace platform
