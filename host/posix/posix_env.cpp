#include "host/posix/posix_env.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/cp932.h"
#include "host/posix/host_paths.h"

namespace platform {

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

PosixEnv::PosixEnv(PathMapper mapper, std::string programHostPath, std::string tmpHostDir)
    : mapper_(std::move(mapper)),
      programHostPath_(NormalizeHostPath(programHostPath)),
      tmpHostDir_(NormalizeHostPath(tmpHostDir.empty() ? "/tmp" : tmpHostDir)) {
  char buf[4096];
  std::optional<std::string> cwd;
  if (::getcwd(buf, sizeof buf) != nullptr) cwd = mapper_.ToWindows(buf);
  if (!cwd) {
    // A process started outside every mapped drive begins at the root of the
    // first drive.
    for (char letter = 'A'; letter <= 'Z' && !cwd; ++letter) {
      if (mapper_.Drive(letter)) cwd = std::string(1, letter) + ":\\";
    }
  }
  cwd_ = cwd.value_or(std::string());
}

std::optional<std::string> PosixEnv::ToHost(const std::string& windowsPath) const {
  return mapper_.ToHost(windowsPath, cwd_);
}

bool PosixEnv::Allow(std::string_view op, const std::string& hostPath) {
  if (!hook_ || hook_(op, hostPath)) return true;
  errno = EIO;
  return false;
}

void PosixEnv::RecordError(const std::string& hostPath, int code) {
  lastError_.code = code;
  lastError_.hostPath = hostPath;
  lastError_.reason = std::strerror(code);
}

void PosixEnv::RecordUnmapped(const std::string& windowsPath) {
  lastError_ = HostError{};
  lastError_.code = -1;
  std::optional<WinPath> p = Resolve(windowsPath, cwd_);
  if (!p) {
    lastError_.reason = "not a path the host can map";
  } else if (p->letter && !mapper_.Drive(p->letter)) {
    lastError_.reason = std::string("drive ") + p->letter + ": is not mapped (see STMTLINK_DRIVES)";
  } else if (!p->letter) {
    lastError_.reason = "the share is not mapped (see STMTLINK_SHARES)";
  } else {
    lastError_.reason = "a name in the path has no host form";
  }
}

bool PosixEnv::Access(const std::string& path, int mode) {
  if (mode != 0 && mode != 2 && mode != 4 && mode != 6) return false;
  std::optional<std::string> host = ToHost(path);
  if (!host) {
    RecordUnmapped(path);
    return false;
  }
  struct stat st;
  if (::stat(host->c_str(), &st) != 0) {
    RecordError(*host, errno);
    return false;
  }
  // A folder is never refused for writing by this test.
  if (S_ISDIR(st.st_mode) || mode == 0) return true;
  if ((mode & 2) && IsReadOnlyFile(st)) {
    RecordError(*host, EACCES);
    return false;
  }
  int how = ((mode & 4) ? R_OK : 0) | ((mode & 2) ? W_OK : 0);
  if (::access(host->c_str(), how) != 0) {
    RecordError(*host, errno);
    return false;
  }
  return true;
}

bool PosixEnv::IsDirectory(const std::string& path) {
  std::optional<std::string> host = ToHost(path);
  return host && IsHostDirectory(*host);
}

DriveType PosixEnv::GetDriveType(const std::string& root) {
  std::string r = root;
  if (r.empty()) {
    // No root: the root of the current directory.
    std::optional<WinPath> cwd = Resolve(cwd_, "");
    if (!cwd) return DriveType::NoRootDir;
    cwd->parts.clear();
    r = WindowsString(*cwd);
  }
  if (r.size() >= 2 && IsSep(r[0]) && IsSep(r[1])) {
    std::optional<WinPath> p = Resolve(r, "");
    if (!p || !p->parts.empty()) return DriveType::NoRootDir;
    std::optional<std::string> host = mapper_.ToHost(r, "");
    return host && IsHostDirectory(*host) ? DriveType::Remote : DriveType::NoRootDir;
  }
  if (r.size() < 2 || r.size() > 3 || !IsAsciiLetter(r[0]) || r[1] != ':' ||
      (r.size() == 3 && !IsSep(r[2]))) {
    return DriveType::NoRootDir;
  }
  const DriveMapping* d = mapper_.Drive(r[0]);
  if (!d || !IsHostDirectory(d->hostRoot)) return DriveType::NoRootDir;
  return d->type;
}

bool PosixEnv::CallOnHostPath(const std::string& path, std::string_view op,
                              int (*call)(const char*)) {
  std::optional<std::string> host = ToHost(path);
  if (!host) {
    RecordUnmapped(path);
    return false;
  }
  if (Allow(op, *host) && call(host->c_str()) == 0) return true;
  RecordError(*host, errno);
  return false;
}

bool PosixEnv::CreateDirectory(const std::string& path) {
  return CallOnHostPath(path, "mkdir", [](const char* p) { return ::mkdir(p, 0777); });
}

bool PosixEnv::RemoveDirectory(const std::string& path) {
  return CallOnHostPath(path, "rmdir", ::rmdir);
}

std::optional<FileStatus> PosixEnv::GetStatus(const std::string& path) {
  std::optional<std::string> host = ToHost(path);
  struct stat st;
  if (!host || ::stat(host->c_str(), &st) != 0) return std::nullopt;
  FileStatus status;
  status.isDirectory = S_ISDIR(st.st_mode);
  status.size = status.isDirectory ? 0 : static_cast<std::uint64_t>(st.st_size);
  return status;
}

bool PosixEnv::DeleteFile(const std::string& path) {
  return CallOnHostPath(path, "unlink", ::unlink);
}

bool PosixEnv::ReplaceFile(const std::string& from, const std::string& to) {
  std::optional<std::string> hostFrom = ToHost(from);
  std::optional<std::string> hostTo = ToHost(to);
  if (!hostFrom || !hostTo) {
    RecordUnmapped(hostFrom ? to : from);
    return false;
  }
  if (Allow("rename", *hostTo) && ::rename(hostFrom->c_str(), hostTo->c_str()) == 0) return true;
  RecordError(*hostTo, errno);
  return false;
}

std::string PosixEnv::GetTempPath() {
  std::optional<std::string> windows = mapper_.ToWindows(tmpHostDir_);
  if (!windows) return std::string();
  if (!EndsInBackslash(*windows)) *windows += "\\";
  return *windows;
}

std::string PosixEnv::GetCurrentDirectory() { return cwd_; }

bool PosixEnv::SetCurrentDirectory(const std::string& path) {
  std::optional<WinPath> p = Resolve(path, cwd_);
  if (!p) return false;
  std::optional<std::string> host = ToHost(path);
  if (!host || !IsHostDirectory(*host)) return false;
  cwd_ = WindowsString(*p);
  return true;
}

std::string PosixEnv::GetModuleFileName() {
  return mapper_.ToWindows(programHostPath_).value_or(std::string());
}

std::optional<std::string> PosixEnv::WindowsFormOf(const std::string& hostPath) {
  return mapper_.ToWindows(hostPath);
}

}  // namespace platform
