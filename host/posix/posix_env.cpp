/*
 * Implements the Env interface on a POSIX host by turning each Windows-form path into a host path
 * through the PathMapper, resolved against the Windows-form current directory in cwd_, and then
 * making the matching host call. Every path operation starts with ToHost. A path with no host form
 * goes to Unmapped, which works out why it failed. Operations that change something first pass
 * through Allow, so an installed hook can fail them as EIO before the host call runs. The current
 * directory is kept only in cwd_ and is not applied to the process with chdir.
 */
#include "host/posix/posix_env.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/cp932.h"
#include "host/path.h"
#include "host/posix/host_paths.h"

namespace platform {

namespace {

// Windows-form paths may use either separator, so both count.
bool IsSep(char c) { return c == '\\' || c == '/'; }

}  // namespace

// Both host paths are normalized here so that later ToWindows calls get absolute forms; an empty
// tmpHostDir falls back to "/tmp".
PosixEnv::PosixEnv(PathMapper mapper, std::string programHostPath, std::string tmpHostDir)
    : mapper_(std::move(mapper)),
      programHostPath_(NormalizeHostPath(programHostPath)),
      tmpHostDir_(NormalizeHostPath(tmpHostDir.empty() ? "/tmp" : tmpHostDir)) {
  char buf[4096];
  std::optional<std::string> cwd;
  // If getcwd fails (for example, the path does not fit in 4096 bytes) or the folder lies outside
  // every mapping, cwd stays unset and the fallback below runs.
  if (::getcwd(buf, sizeof buf) != nullptr) cwd = mapper_.ToWindows(buf);
  if (!cwd) {
    // A process started outside every mapped drive begins at the root of the
    // first drive.
    for (char letter = 'A'; letter <= 'Z' && !cwd; ++letter) {
      // Letters are tried in order, so with D and F mapped, cwd_ becomes "D:\".
      if (mapper_.Drive(letter)) cwd = std::string(1, letter) + ":\\";
    }
  }
  // With no drive mapped at all, cwd_ is empty and is still passed as the base to later
  // resolutions.
  cwd_ = cwd.value_or(std::string());
}

std::optional<std::string> PosixEnv::ToHost(const std::string& windowsPath) const {
  return mapper_.ToHost(windowsPath, cwd_);
}

bool PosixEnv::Allow(std::string_view op, const std::string& hostPath) {
  // Without a hook every operation is allowed; a refusal sets errno to EIO so that callers'
  // Status::FromErrno(errno, ...) reports it like a failed host call.
  if (!hook_ || hook_(op, hostPath)) return true;
  errno = EIO;
  return false;
}

Status PosixEnv::Unmapped(const std::string& windowsPath) const {
  // The path is resolved again only to tell the cases apart, checked in this order: unresolvable,
  // lettered drive missing from the map, no letter (a share), otherwise a component without a host
  // form.
  std::optional<ResolvedPath> p = ResolvePath(windowsPath, cwd_);
  std::string reason;
  if (!p) {
    reason = "not a path the host can map";
  } else if (p->letter && !mapper_.Drive(p->letter)) {
    reason = std::string("drive ") + p->letter + ": is not mapped (see STMTLINK_DRIVES)";
  } else if (!p->letter) {
    reason = "the share is not mapped (see STMTLINK_SHARES)";
  } else {
    reason = "a name in the path has no host form";
  }
  return Status::Error(-1, std::string(), std::move(reason));
}

Status PosixEnv::Access(const std::string& path, int mode) {
  std::optional<std::string> host = ToHost(path);
  if (!host) return Unmapped(path);
  // Only 0 (exists), 2 (write), 4 (read) and 6 (both) are accepted.
  if (mode != 0 && mode != 2 && mode != 4 && mode != 6) return Status::FromErrno(EINVAL, *host);
  struct stat st;
  if (::stat(host->c_str(), &st) != 0) return Status::FromErrno(errno, *host);
  // A folder is never refused for writing by this test.
  if (S_ISDIR(st.st_mode) || mode == 0) return Status();
  // The read-only attribute is checked before access(), because access(W_OK) succeeds for root
  // even on a file with no write bits.
  if ((mode & 2) && IsReadOnlyFile(st)) return Status::FromErrno(EACCES, *host);
  // For example, mode 6 gives R_OK | W_OK.
  int how = ((mode & 4) ? R_OK : 0) | ((mode & 2) ? W_OK : 0);
  if (::access(host->c_str(), how) != 0) return Status::FromErrno(errno, *host);
  return Status();
}

bool PosixEnv::IsDirectory(const std::string& path) {
  std::optional<std::string> host = ToHost(path);
  return host && IsHostDirectory(*host);
}

DriveType PosixEnv::GetDriveType(const std::string& root) {
  std::string r = root;
  if (r.empty()) {
    // No root: the root of the current directory.
    std::optional<ResolvedPath> cwd = ResolvePath(cwd_, "");
    if (!cwd) return DriveType::NoRootDir;
    cwd->parts.clear();
    r = WindowsString(*cwd);
  }
  // For the share form, only a bare share root with no further components qualifies, and it is
  // Remote only when its host folder exists.
  if (r.size() >= 2 && IsSep(r[0]) && IsSep(r[1])) {
    std::optional<ResolvedPath> p = ResolvePath(r, "");
    if (!p || !p->parts.empty()) return DriveType::NoRootDir;
    std::optional<std::string> host = mapper_.ToHost(r, "");
    return host && IsHostDirectory(*host) ? DriveType::Remote : DriveType::NoRootDir;
  }
  // Otherwise only "C:", "C:\" or "C:/" forms are accepted.
  if (r.size() < 2 || r.size() > 3 || !IsAsciiLetter(r[0]) || r[1] != ':' ||
      (r.size() == 3 && !IsSep(r[2]))) {
    return DriveType::NoRootDir;
  }
  const DriveMapping* d = mapper_.Drive(r[0]);
  // A mapped drive whose host root is missing reports NoRootDir; otherwise the mapping's own type
  // is returned.
  if (!d || !IsHostDirectory(d->hostRoot)) return DriveType::NoRootDir;
  return d->type;
}

Status PosixEnv::CallOnHostPath(const std::string& path, std::string_view op,
                                int (*call)(const char*)) {
  std::optional<std::string> host = ToHost(path);
  if (!host) return Unmapped(path);
  // A hook refusal leaves errno at EIO, so the single FromErrno below covers both a refusal and a
  // failed call.
  if (Allow(op, *host) && call(host->c_str()) == 0) return Status();
  return Status::FromErrno(errno, *host);
}

Status PosixEnv::CreateDirectory(const std::string& path) {
  // The host umask trims the 0777 mode.
  return CallOnHostPath(path, "mkdir", [](const char* p) { return ::mkdir(p, 0777); });
}

Status PosixEnv::RemoveDirectory(const std::string& path) {
  return CallOnHostPath(path, "rmdir", ::rmdir);
}

std::optional<FileStatus> PosixEnv::GetStatus(const std::string& path) {
  std::optional<std::string> host = ToHost(path);
  struct stat st;
  if (!host || ::stat(host->c_str(), &st) != 0) return std::nullopt;
  FileStatus status;
  status.isDirectory = S_ISDIR(st.st_mode);
  // Folders report size 0 rather than their host size.
  status.size = status.isDirectory ? 0 : static_cast<std::uint64_t>(st.st_size);
  return status;
}

Status PosixEnv::DeleteFile(const std::string& path) {
  return CallOnHostPath(path, "unlink", ::unlink);
}

Status PosixEnv::ReplaceFile(const std::string& from, const std::string& to) {
  std::optional<std::string> hostFrom = ToHost(from);
  std::optional<std::string> hostTo = ToHost(to);
  // The error names whichever path failed to map, checking from first.
  if (!hostFrom || !hostTo) return Unmapped(hostFrom ? to : from);
  // The hook is asked with the destination path; rename replaces an existing destination in one
  // step.
  if (Allow("rename", *hostTo) && ::rename(hostFrom->c_str(), hostTo->c_str()) == 0) {
    return Status();
  }
  return Status::FromErrno(errno, *hostTo);
}

std::string PosixEnv::GetTempPath() {
  // Returns an empty string when the temporary folder lies outside every mapping; otherwise the
  // result gets a trailing backslash.
  std::optional<std::string> windows = mapper_.ToWindows(tmpHostDir_);
  if (!windows) return std::string();
  if (!EndsInBackslash(*windows)) *windows += "\\";
  return *windows;
}

std::string PosixEnv::GetCurrentDirectory() { return cwd_; }

Status PosixEnv::SetCurrentDirectory(const std::string& path) {
  // Both resolution and host mapping must succeed; the resolved form, made against the old cwd_,
  // is what is stored, so a relative argument becomes absolute.
  std::optional<ResolvedPath> p = ResolvePath(path, cwd_);
  std::optional<std::string> host = ToHost(path);
  if (!p || !host) return Unmapped(path);
  struct stat st;
  if (::stat(host->c_str(), &st) != 0) return Status::FromErrno(errno, *host);
  if (!S_ISDIR(st.st_mode)) return Status::FromErrno(ENOTDIR, *host);
  cwd_ = WindowsString(*p);
  return Status();
}

std::string PosixEnv::GetModuleFileName() {
  // Returns empty when the program lies outside every mapping.
  return mapper_.ToWindows(programHostPath_).value_or(std::string());
}

std::optional<std::string> PosixEnv::WindowsFormOf(const std::string& hostPath) {
  return mapper_.ToWindows(hostPath);
}

}  // namespace platform
