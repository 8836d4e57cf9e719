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

  Status Read(void*, std::size_t, std::size_t* got) override {
    if (got) *got = 0;
    return Status::FromErrno(EBADF, temp_);  // opened for writing only
  }

  Status Write(const void* data, std::size_t size) override {
    if (!failure_.ok()) return failure_;
    if (closed_) return Status::FromErrno(EBADF, temp_);
    buffer_.append(static_cast<const char*>(data), size);
    if (buffer_.size() >= kBufferSize) return Flush();
    return Status();
  }

  Status Close() override {
    if (closed_) return closeStatus_;
    closed_ = true;
    Status status = failure_.ok() ? Flush() : failure_;
    if (status && keepMode_) {
      status = Do("chmod", temp_, [&] { return ::fchmod(fd_, *keepMode_) == 0; });
    }
    if (status) status = Do("fsync", temp_, [&] { return ::fsync(fd_) == 0; });
    bool allowed = env_.Allow("close", temp_);
    int saved = errno;
    bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!allowed) errno = saved;
    if (status && !(allowed && closed)) status = Status::FromErrno(errno, temp_);
    closeStatus_ = status;
    return status;
  }

  Status Commit() override {
    if (committed_) return Status();
    if (Status s = Close(); !s) return s;
    if (Status s =
            Do("rename", target_, [&] { return ::rename(temp_.c_str(), target_.c_str()) == 0; });
        !s) {
      return s;
    }
    committed_ = true;
    pending_.Release();
    // The new name is on disk only once its folder is.
    const std::string folder = HostFolderOf(target_);
    int dir = -1;
    if (Status s = Do("open", folder,
                      [&] {
                        dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                        return dir >= 0;
                      });
        !s) {
      return s;
    }
    Status s = Do("fsync", folder, [&] { return ::fsync(dir) == 0; });
    ::close(dir);
    return s;
  }

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  // Runs one host call when the operation hook allows it.
  template <typename Call>
  Status Do(std::string_view op, const std::string& path, Call call) {
    if (env_.Allow(op, path) && call()) return Status();
    return Status::FromErrno(errno, path);
  }

  // A failed write ends the file: every later Write and the Close give its
  // reason.
  Status Flush() {
    if (buffer_.empty()) return Status();
    if (!env_.Allow("write", temp_)) return Fail(errno);
    std::size_t done = 0;
    while (done < buffer_.size()) {
      ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Fail(n == 0 ? ENOSPC : errno);
      done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return Status();
  }

  Status Fail(int code) {
    failure_ = Status::FromErrno(code, temp_);
    return failure_;
  }

  PosixEnv& env_;
  int fd_;
  std::string temp_, target_;
  std::optional<mode_t> keepMode_;
  PendingTemporary pending_;
  std::string buffer_;
  bool closed_ = false, committed_ = false;
  Status failure_, closeStatus_;
};

}  // namespace

Status PosixEnv::CreateReplacing(const std::string& target, std::unique_ptr<ReplacingFile>* file) {
  file->reset();
  std::optional<std::string> host = ToHost(target);
  if (!host) return Unmapped(target);
  if (host->size() > 1 && host->back() == '/') {  // "C:\name\" names no file
    return Status::FromErrno(EISDIR, *host);
  }
  const std::string real = FollowLinks(*host);
  std::optional<mode_t> keepMode;
  struct stat st;
  if (::stat(real.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Status::FromErrno(EISDIR, real);
    if (IsReadOnlyFile(st) || ::access(real.c_str(), W_OK) != 0) {
      return Status::FromErrno(IsReadOnlyFile(st) ? EACCES : errno, real);  // EROFS, say
    }
    keepMode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    // A name too long for the host, a file as a folder, ...
    return Status::FromErrno(errno, real);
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
    if (!Allow("open", temp)) return Status::FromErrno(errno, temp);
    int fd;
    do {
      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, keepMode ? 0600 : 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EEXIST) continue;  // a leftover of a live run: the next name
    if (fd < 0)
      return Status::FromErrno(errno, errno == ENOENT || errno == ENOTDIR ? folder : temp);
    // Root replacing someone else's file leaves it theirs.
    if (keepMode && ::geteuid() == 0) (void)!::fchown(fd, st.st_uid, st.st_gid);
    *file = std::make_unique<HostReplacingFile>(*this, fd, temp, real, keepMode);
    return Status();
  }
}

}  // namespace platform
