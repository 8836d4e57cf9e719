// The host layer's view of files, folders and drives. Every path is a
// Windows-form path in CP932, handled byte by byte as the original platform
// does; implementations map it onto the host (see host_env.h) or fake it.
// Every failure is a result, never an exception.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/allocation.h"

namespace platform {

// GetDriveTypeA results.
enum class DriveType {
  Unknown = 0,
  NoRootDir = 1,
  Removable = 2,
  Fixed = 3,
  Remote = 4,
  CdRom = 5,
  RamDisk = 6,
};

struct FileStatus {
  std::uint64_t size = 0;
  bool isDirectory = false;
};

enum class OpenMode {
  Read,       // existing file, reading; others may read and write
  Write,      // create or truncate, writing; not shared while open
  ReadWrite,  // existing file, reading and writing
};

// An open file. Read and Write report failure as false; a short write is a
// failure. Close may be called more than once.
class File {
 public:
  virtual ~File() = default;
  virtual bool Read(void* buffer, std::size_t size, std::size_t* got) = 0;
  virtual bool Write(const void* data, std::size_t size) = 0;
  virtual bool Close() = 0;
};

// A new content for an existing or new file, written beside it under a
// temporary name and put in its place in one step. Close flushes it to disk;
// Commit (closing first when needed) puts it in place of the target. Until a
// Commit succeeds the target stays as it was, and a file destroyed without
// one takes its temporary with it.
class ReplacingFile : public File {
 public:
  virtual bool Commit() = 0;
};

// Held while it lives; see Env::LockFile.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// Why the last failed operation of an Env failed, for the person reading
// stderr: the host path it touched and the system's reason.
struct HostError {
  int code = 0;          // errno, or -1 for a path the host cannot map
  std::string hostPath;  // UTF-8; empty when the path has no host form
  std::string reason;    // UTF-8: strerror or why the path has no host form
  explicit operator bool() const { return code != 0; }
};

class Env {
 public:
  virtual ~Env() = default;

  // _access: mode 0 existence, 2 write, 4 read, 6 read and write.
  virtual bool Access(const std::string& path, int mode) = 0;
  // PathIsDirectoryA.
  virtual bool IsDirectory(const std::string& path) = 0;
  // GetDriveTypeA on a root such as "C:\".
  virtual DriveType GetDriveType(const std::string& root) = 0;
  // CreateDirectoryA (one level) and RemoveDirectoryA (an empty folder).
  virtual bool CreateDirectory(const std::string& path) = 0;
  virtual bool RemoveDirectory(const std::string& path) = 0;
  // CFile::GetStatus: nullopt when nothing exists at the path.
  virtual std::optional<FileStatus> GetStatus(const std::string& path) = 0;
  // Opens a file; null on failure.
  virtual std::unique_ptr<File> Open(const std::string& path, OpenMode mode) = 0;
  virtual bool DeleteFile(const std::string& path) = 0;
  // Replaces `to` by `from` in one step (both in the same folder): either the
  // old `to` stays whole or the new content is in place.
  virtual bool ReplaceFile(const std::string& from, const std::string& to) = 0;
  // GetTempPathA: the temporary folder, ending in a backslash.
  virtual std::string GetTempPath() = 0;
  virtual std::string GetCurrentDirectory() = 0;
  virtual bool SetCurrentDirectory(const std::string& path) = 0;
  // GetModuleFileNameA: the program's full path in Windows form.
  virtual std::string GetModuleFileName() = 0;
  // Asked before the system allocates one of its own heap objects or
  // buffers. False stands for an allocation failure.
  virtual bool MayAllocate(Allocation what) {
    (void)what;
    return true;
  }
  // The Windows form of a host path (UTF-8), by the reverse drive mapping;
  // nullopt when no mapped drive contains it.
  virtual std::optional<std::string> WindowsFormOf(const std::string& hostPath) {
    (void)hostPath;
    return std::nullopt;
  }
  // The host path (UTF-8) a Windows path stands for; nullopt when it has none.
  virtual std::optional<std::string> HostPathOf(const std::string& path) {
    (void)path;
    return std::nullopt;
  }
  // Opens a replacing file for `target`. Null when the target could not be
  // opened for writing (a folder, a read-only file, a missing folder, ...).
  // The default goes through Open and ReplaceFile; the host does better.
  virtual std::unique_ptr<ReplacingFile> CreateReplacing(const std::string& target);
  // An exclusive advisory lock on `path` (a lock file of its own, created
  // when missing and left in place), waited for up to `waitMs`; null when it
  // could not be had in time. Other processes' locks count, this one's too.
  virtual std::unique_ptr<FileLock> LockFile(const std::string& path, int waitMs) {
    (void)path;
    (void)waitMs;
    return std::make_unique<FileLock>();
  }
  // The reason of the last failure; ClearError forgets it.
  virtual HostError LastError() { return {}; }
  virtual void ClearError() {}
};

// Forwards everything to another Env; a subclass overrides what it changes.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env& inner) : inner_(inner) {}
  Env& Inner() { return inner_; }

  bool Access(const std::string& path, int mode) override { return inner_.Access(path, mode); }
  bool IsDirectory(const std::string& path) override { return inner_.IsDirectory(path); }
  DriveType GetDriveType(const std::string& root) override { return inner_.GetDriveType(root); }
  bool CreateDirectory(const std::string& path) override { return inner_.CreateDirectory(path); }
  bool RemoveDirectory(const std::string& path) override { return inner_.RemoveDirectory(path); }
  std::optional<FileStatus> GetStatus(const std::string& path) override {
    return inner_.GetStatus(path);
  }
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
    return inner_.Open(path, mode);
  }
  bool DeleteFile(const std::string& path) override { return inner_.DeleteFile(path); }
  bool ReplaceFile(const std::string& from, const std::string& to) override {
    return inner_.ReplaceFile(from, to);
  }
  std::string GetTempPath() override { return inner_.GetTempPath(); }
  std::string GetCurrentDirectory() override { return inner_.GetCurrentDirectory(); }
  bool SetCurrentDirectory(const std::string& path) override {
    return inner_.SetCurrentDirectory(path);
  }
  std::string GetModuleFileName() override { return inner_.GetModuleFileName(); }
  bool MayAllocate(Allocation what) override { return inner_.MayAllocate(what); }
  std::optional<std::string> WindowsFormOf(const std::string& hostPath) override {
    return inner_.WindowsFormOf(hostPath);
  }
  std::optional<std::string> HostPathOf(const std::string& path) override {
    return inner_.HostPathOf(path);
  }
  std::unique_ptr<ReplacingFile> CreateReplacing(const std::string& target) override {
    return inner_.CreateReplacing(target);
  }
  std::unique_ptr<FileLock> LockFile(const std::string& path, int waitMs) override {
    return inner_.LockFile(path, waitMs);
  }
  HostError LastError() override { return inner_.LastError(); }
  void ClearError() override { inner_.ClearError(); }

 private:
  Env& inner_;
};

// Reads a whole file; nullopt when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(Env& env, const std::string& path);

// Writes `content` through a replacing file for `target`. On any failure
// `target` is as it was and no temporary file is left behind.
bool WriteFileReplacing(Env& env, const std::string& target, std::string_view content);

// One UTF-8 line for stderr: `what`, the Windows path, its host path and the
// reason of the Env's last failure, e.g. "the document could not be written:
// C:\out\a.xml (host /srv/c/out/a.xml): No space left on device".
std::string FailureText(Env& env, std::string_view what, const std::string& windowsPath);
// The same with a reason taken earlier.
std::string FailureText(Env& env, const HostError& error, std::string_view what,
                        const std::string& windowsPath);
// "C:\out\a.xml (host /srv/c/out/a.xml)" in UTF-8.
std::string PlaceText(Env& env, const std::string& windowsPath);

// A temporary file name in the folder of `target` (same folder, so that
// ReplaceFile is one step): "~stmtlink-PID-N.tmp", not yet taken.
std::string TemporarySibling(Env& env, const std::string& target);

}  // namespace platform
