// Env on Windows: the program's CP932 paths are the system's own paths. Each
// is converted to UTF-16 with code page 932 and handed to the system's wide
// calls (see wide.h), so it reaches the file system unchanged whatever the
// machine's ANSI code page.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "host/env.h"

namespace platform {

class Win32Env : public Env {
 public:
  // programPath: the program's full path in CP932 (GetModuleFileName, or a
  // stand-in program folder's program file).
  explicit Win32Env(std::string programPath);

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
  std::string GetModuleFileName() override { return programPath_; }
  // The host path of a Windows path is that path itself, in UTF-8.
  std::optional<std::string> WindowsFormOf(const std::string& hostPath) override;
  std::optional<std::string> HostPathOf(const std::string& path) override;
  Status CreateReplacing(const std::string& target, std::unique_ptr<ReplacingFile>* file) override;
  Status LockFile(const std::string& path, int waitMs, std::unique_ptr<FileLock>* lock) override;

  // As on the Linux host: consulted before every operation that opens,
  // writes, flushes, closes, renames, creates, removes, changes or locks
  // something ("open", "write", "fsync", "close", "rename", "mkdir",
  // "rmdir", "unlink", "chmod", "lock") with the path it touches (UTF-8).
  // False makes the operation fail as an I/O error would.
  using OperationHook = std::function<bool(std::string_view op, const std::string& hostPath)>;
  void SetOperationHook(OperationHook hook) { hook_ = std::move(hook); }

  // For the Env's own files: the hook's verdict (an I/O error when it says
  // no), and a failure with the system's error code and its text.
  Status Allow(std::string_view op, const std::string& path);
  static Status Failure(const std::string& path, unsigned long code);

  // The program's folder from the system: the folder of the running
  // program's file, in CP932 (empty when it has no CP932 form).
  static std::string SystemProgramPath();

 private:
  // The UTF-16 form of a CP932 path; a path that is no CP932 text fails.
  static Status Wide(const std::string& path, std::wstring* wide);

  std::string programPath_;
  OperationHook hook_;
};

// Removes the temporary files of replacing files that this process still
// holds (also run at exit).
void RemovePendingTemporaries();

}  // namespace platform
