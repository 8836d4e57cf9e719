// Env on a POSIX host: Windows-form CP932 paths are mapped onto host
// folders through a drive map and a share map (drive_map.h).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/env.h"
#include "host/posix/drive_map.h"

namespace platform {

class PosixEnv : public Env {
 public:
  // programHostPath: the executable (or the stand-in program folder's
  // program file); tmpHostDir: $TMPDIR or /tmp.
  PosixEnv(PathMapper mapper, std::string programHostPath, std::string tmpHostDir);

  Status Access(const std::string& path, int mode) override;
  bool IsDirectory(const std::string& path) override;
  DriveType GetDriveType(const std::string& root) override;
  Status CreateDirectory(const std::string& path) override;
  Status RemoveDirectory(const std::string& path) override;
  std::optional<FileStatus> GetStatus(const std::string& path) override;
  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  Status DeleteFile(const std::string& path) override;
  Status ReplaceFile(const std::string& from, const std::string& to) override;
  std::string GetTempPath() override;
  std::string GetCurrentDirectory() override;
  Status SetCurrentDirectory(const std::string& path) override;
  std::string GetModuleFileName() override;
  std::optional<std::string> WindowsFormOf(const std::string& hostPath) override;
  std::optional<std::string> HostPathOf(const std::string& path) override { return ToHost(path); }
  Status CreateReplacing(const std::string& target, std::unique_ptr<ReplacingFile>* file) override;
  Status LockFile(const std::string& path, int waitMs, std::unique_ptr<FileLock>* lock) override;

  std::optional<std::string> ToHost(const std::string& windowsPath) const;

  // Consulted before every host operation that opens, writes, flushes,
  // closes, renames, creates, removes, changes or locks something ("open",
  // "write", "fsync", "close", "rename", "mkdir", "rmdir", "unlink",
  // "chmod", "lock"), with the host path it touches. False makes that
  // operation fail as an I/O error would.
  using OperationHook = std::function<bool(std::string_view op, const std::string& hostPath)>;
  void SetOperationHook(OperationHook hook) { hook_ = std::move(hook); }

  // For the host's own files: the hook's verdict (errno set to EIO when it
  // says no).
  bool Allow(std::string_view op, const std::string& hostPath);

 private:
  // Why a Windows path has no host form.
  Status Unmapped(const std::string& windowsPath) const;
  // One host call on the host form of `path` (0 for success), as operation
  // `op`: an unmapped path, the hook's refusal and the call's failure are
  // reported alike.
  Status CallOnHostPath(const std::string& path, std::string_view op, int (*call)(const char*));

  PathMapper mapper_;
  std::string programHostPath_;
  std::string tmpHostDir_;
  std::string cwd_;  // Windows form
  OperationHook hook_;
};

}  // namespace platform
