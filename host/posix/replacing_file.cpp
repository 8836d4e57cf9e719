// The POSIX Env's replacing file: a temporary sibling written through a
// buffer, flushed to disk, and renamed over the target.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "host/posix/host_paths.h"
#include "host/posix/posix_env.h"
#include "host/posix/tempfile.h"

namespace platform {

namespace {

class HostReplacingFile : public ReplacingFile {
 public:
  HostReplacingFile(PosixEnv& env, int fd, std::string temp, std::string target,
                    std::optional<mode_t> keepMode)
      : env_(env),
        fd_(fd),
        temp_(std::move(temp)),
        target_(std::move(target)),
        keepMode_(keepMode),
        pending_(temp_) {
    buffer_.reserve(kBufferSize);
  }
  ~HostReplacingFile() override {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) {
      // The rollback is no news for the person reading stderr: the failure
      // that caused it is.
      if (env_.Allow("unlink", temp_)) ::unlink(temp_.c_str());
    }
  }
  HostReplacingFile(const HostReplacingFile&) = delete;
  HostReplacingFile& operator=(const HostReplacingFile&) = delete;

  bool Read(void*, std::size_t, std::size_t* got) override {
    if (got) *got = 0;
    return false;
  }

  bool Write(const void* data, std::size_t size) override {
    if (closed_ || failed_) return false;
    buffer_.append(static_cast<const char*>(data), size);
    if (buffer_.size() >= kBufferSize) return Flush();
    return true;
  }

  bool Close() override {
    if (closed_) return closeOk_;
    closed_ = true;
    bool ok = !failed_ && Flush();
    if (ok && keepMode_) ok = Do("chmod", temp_, [&] { return ::fchmod(fd_, *keepMode_) == 0; });
    if (ok) ok = Do("fsync", temp_, [&] { return ::fsync(fd_) == 0; });
    bool allowed = env_.Allow("close", temp_);
    int saved = errno;
    bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!allowed) errno = saved;
    if (ok && !(allowed && closed)) {
      env_.RecordError(temp_, errno);
      ok = false;
    }
    closeOk_ = ok;
    return ok;
  }

  bool Commit() override {
    if (committed_) return true;
    if (!Close()) return false;
    if (!Do("rename", target_, [&] { return ::rename(temp_.c_str(), target_.c_str()) == 0; })) {
      return false;
    }
    committed_ = true;
    pending_.Release();
    // The new name is on disk only once its folder is.
    const std::string folder = HostFolderOf(target_);
    int dir = -1;
    if (!Do("open", folder, [&] {
          dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
          return dir >= 0;
        })) {
      return false;
    }
    bool ok = Do("fsync", folder, [&] { return ::fsync(dir) == 0; });
    ::close(dir);
    return ok;
  }

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  // Runs one host call when the operation hook allows it; records a failure.
  template <typename Call>
  bool Do(std::string_view op, const std::string& path, Call call) {
    if (env_.Allow(op, path) && call()) return true;
    env_.RecordError(path, errno);
    return false;
  }

  bool Flush() {
    if (buffer_.empty()) return true;
    if (!env_.Allow("write", temp_)) return Fail();
    std::size_t done = 0;
    while (done < buffer_.size()) {
      ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = ENOSPC;
        return Fail();
      }
      done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return true;
  }

  bool Fail() {
    env_.RecordError(temp_, errno);
    failed_ = true;
    return false;
  }

  PosixEnv& env_;
  int fd_;
  std::string temp_, target_;
  std::optional<mode_t> keepMode_;
  PendingTemporary pending_;
  std::string buffer_;
  bool closed_ = false, closeOk_ = false, failed_ = false, committed_ = false;
};

}  // namespace

std::unique_ptr<ReplacingFile> PosixEnv::CreateReplacing(const std::string& target) {
  std::optional<std::string> host = ToHost(target);
  if (!host) {
    RecordUnmapped(target);
    return nullptr;
  }
  if (host->size() > 1 && host->back() == '/') {  // "C:\name\" names no file
    RecordError(*host, EISDIR);
    return nullptr;
  }
  const std::string real = FollowLinks(*host);
  std::optional<mode_t> keepMode;
  struct stat st;
  if (::stat(real.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      RecordError(real, EISDIR);
      return nullptr;
    }
    if (IsReadOnlyFile(st) || ::access(real.c_str(), W_OK) != 0) {
      RecordError(real, IsReadOnlyFile(st) ? EACCES : errno);  // EROFS, say
      return nullptr;
    }
    keepMode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    RecordError(real, errno);  // a name too long for the host, a file as a folder, ...
    return nullptr;
  }
  const std::string folder = HostFolderOf(real);

  // Temporaries of runs that died before they could remove them go now.
  if (DIR* dir = ::opendir(folder.c_str())) {
    const long self = static_cast<long>(::getpid());
    while (const dirent* entry = ::readdir(dir)) {
      long owner = TemporaryOwner(entry->d_name);
      if (owner <= 0 || owner == self) continue;
      if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;
      const std::string stale = folder + "/" + entry->d_name;
      if (Allow("unlink", stale)) ::unlink(stale.c_str());
    }
    ::closedir(dir);
  }

  for (;;) {
    const std::string name = NextTemporaryName();
    const std::string temp = (folder == "/" ? std::string() : folder) + "/" + name;
    if (!Allow("open", temp)) {
      RecordError(temp, errno);
      return nullptr;
    }
    int fd;
    do {
      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, keepMode ? 0600 : 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EEXIST) continue;  // a leftover of a live run: the next name
    if (fd < 0) {
      RecordError(errno == ENOENT || errno == ENOTDIR ? folder : temp, errno);
      return nullptr;
    }
    // Root replacing someone else's file leaves it theirs.
    if (keepMode && ::geteuid() == 0) (void)!::fchown(fd, st.st_uid, st.st_gid);
    return std::make_unique<HostReplacingFile>(*this, fd, temp, real, keepMode);
  }
}

}  // namespace platform
