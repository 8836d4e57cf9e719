// An open file of the POSIX Env.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/posix/host_paths.h"
#include "host/posix/posix_env.h"

namespace platform {

namespace {

class HostFile : public File {
 public:
  HostFile(PosixEnv& env, int fd, std::string hostPath)
      : env_(env), fd_(fd), hostPath_(std::move(hostPath)) {}
  ~HostFile() override { Close(); }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  bool Read(void* buffer, std::size_t size, std::size_t* got) override {
    std::size_t total = 0;
    char* out = static_cast<char*>(buffer);
    bool ok = fd_ >= 0;
    while (ok && total < size) {
      ssize_t n = ::read(fd_, out + total, size - total);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        env_.RecordError(hostPath_, errno);
        ok = false;
      }
      if (n <= 0) break;
      total += static_cast<std::size_t>(n);
    }
    if (got) *got = total;
    return ok;
  }

  bool Write(const void* data, std::size_t size) override {
    if (fd_ < 0) return false;
    if (!env_.Allow("write", hostPath_)) return Failed();
    const char* in = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
      ssize_t n = ::write(fd_, in + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Failed();
      if (n == 0) {
        errno = ENOSPC;
        return Failed();
      }
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  bool Close() override {
    if (fd_ < 0) return true;
    int fd = fd_;
    fd_ = -1;
    bool allowed = env_.Allow("close", hostPath_);
    int saved = errno;
    bool closed = ::close(fd) == 0;
    if (!allowed) errno = saved;
    if (allowed && closed) return true;
    env_.RecordError(hostPath_, errno);
    return false;
  }

 private:
  bool Failed() {
    env_.RecordError(hostPath_, errno);
    return false;
  }

  PosixEnv& env_;
  int fd_;
  std::string hostPath_;
};

}  // namespace

std::unique_ptr<File> PosixEnv::Open(const std::string& path, OpenMode mode) {
  std::optional<std::string> host = ToHost(path);
  if (!host) {
    RecordUnmapped(path);
    return nullptr;
  }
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
  if (mode != OpenMode::Read && ::stat(host->c_str(), &st) == 0 && IsReadOnlyFile(st)) {
    RecordError(*host, EACCES);
    return nullptr;
  }
  if (!Allow("open", *host)) {
    RecordError(*host, errno);
    return nullptr;
  }
  int fd;
  do {
    fd = ::open(host->c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    RecordError(*host, errno);
    return nullptr;
  }
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {  // a folder is not a file
    ::close(fd);
    RecordError(*host, EISDIR);
    return nullptr;
  }
  return std::make_unique<HostFile>(*this, fd, *host);
}

}  // namespace platform
