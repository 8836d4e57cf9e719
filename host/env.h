// The host layer's view of files, folders and drives. Every path is a
// Windows-form path in CP932, handled byte by byte as the original platform
// does; implementations map it onto the host (see posix/posix_env.h) or fake it.
// Every failure is a Status returned with it, never an exception.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/allocation.h"
#include "host/status.h"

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

// An open file. A short write is a failure. Close may be called more than
// once; a later call gives the first one's outcome.
class File {
 public:
  virtual ~File() = default;
  virtual Status Read(void* buffer, std::size_t size, std::size_t* got) = 0;
  virtual Status Write(const void* data, std::size_t size) = 0;
  virtual Status Close() = 0;
};

// A new content for an existing or new file, written beside it under a
// temporary name and put in its place in one step. Close flushes it to disk;
// Commit (closing first when needed) puts it in place of the target. Until a
// Commit succeeds the target stays as it was, and a file destroyed without
// one takes its temporary with it.
class ReplacingFile : public File {
 public:
  virtual Status Commit() = 0;
};

// Held while it lives; see Env::LockFile.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

class Env {
 public:
  virtual ~Env() = default;

  // _access: mode 0 existence, 2 write, 4 read, 6 read and write.
  virtual Status Access(const std::string& path, int mode) = 0;
  // PathIsDirectoryA.
  virtual bool IsDirectory(const std::string& path) = 0;
  // GetDriveTypeA on a root such as "C:\".
  virtual DriveType GetDriveType(const std::string& root) = 0;
  // CreateDirectoryA (one level) and RemoveDirectoryA (an empty folder).
  virtual Status CreateDirectory(const std::string& path) = 0;
  virtual Status RemoveDirectory(const std::string& path) = 0;
  // CFile::GetStatus: nullopt when nothing exists at the path.
  virtual std::optional<FileStatus> GetStatus(const std::string& path) = 0;
  // Opens a file into *file (null on failure).
  virtual Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) = 0;
  virtual Status DeleteFile(const std::string& path) = 0;
  // Replaces `to` by `from` in one step (both in the same folder): either the
  // old `to` stays whole or the new content is in place.
  virtual Status ReplaceFile(const std::string& from, const std::string& to) = 0;
  // GetTempPathA: the temporary folder, ending in a backslash.
  virtual std::string GetTempPath() = 0;
  virtual std::string GetCurrentDirectory() = 0;
  virtual Status SetCurrentDirectory(const std::string& path) = 0;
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
  // Opens a replacing file for `target` into *file. Fails (null) when the
  // target could not be opened for writing (a folder, a read-only file, a
  // missing folder, ...). The default goes through Open and ReplaceFile; the
  // host does better.
  virtual Status CreateReplacing(const std::string& target, std::unique_ptr<ReplacingFile>* file);
  // An exclusive advisory lock on `path` (a lock file of its own, created
  // when missing and left in place) into *lock, waited for up to `waitMs`;
  // fails (null) when it could not be had in time. Other processes' locks
  // count, this one's too. The default locks nothing.
  virtual Status LockFile(const std::string& path, int waitMs, std::unique_ptr<FileLock>* lock) {
    (void)path;
    (void)waitMs;
    *lock = std::make_unique<FileLock>();
    return Status();
  }
};

// Forwards everything to another Env; a subclass overrides what it changes.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env& inner) : inner_(&inner) {}
  Env& Inner() { return *inner_; }

  Status Access(const std::string& path, int mode) override { return inner_->Access(path, mode); }
  bool IsDirectory(const std::string& path) override { return inner_->IsDirectory(path); }
  DriveType GetDriveType(const std::string& root) override { return inner_->GetDriveType(root); }
  Status CreateDirectory(const std::string& path) override { return inner_->CreateDirectory(path); }
  Status RemoveDirectory(const std::string& path) override { return inner_->RemoveDirectory(path); }
  std::optional<FileStatus> GetStatus(const std::string& path) override {
    return inner_->GetStatus(path);
  }
  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    return inner_->Open(path, mode, file);
  }
  Status DeleteFile(const std::string& path) override { return inner_->DeleteFile(path); }
  Status ReplaceFile(const std::string& from, const std::string& to) override {
    return inner_->ReplaceFile(from, to);
  }
  std::string GetTempPath() override { return inner_->GetTempPath(); }
  std::string GetCurrentDirectory() override { return inner_->GetCurrentDirectory(); }
  Status SetCurrentDirectory(const std::string& path) override {
    return inner_->SetCurrentDirectory(path);
  }
  std::string GetModuleFileName() override { return inner_->GetModuleFileName(); }
  bool MayAllocate(Allocation what) override { return inner_->MayAllocate(what); }
  std::optional<std::string> WindowsFormOf(const std::string& hostPath) override {
    return inner_->WindowsFormOf(hostPath);
  }
  std::optional<std::string> HostPathOf(const std::string& path) override {
    return inner_->HostPathOf(path);
  }
  Status CreateReplacing(const std::string& target, std::unique_ptr<ReplacingFile>* file) override {
    return inner_->CreateReplacing(target, file);
  }
  Status LockFile(const std::string& path, int waitMs, std::unique_ptr<FileLock>* lock) override {
    return inner_->LockFile(path, waitMs, lock);
  }

 protected:
  // Forwards to `inner` from now on.
  void SetInner(Env& inner) { inner_ = &inner; }

 private:
  Env* inner_;
};

// Reads a whole file into *content (left as it was on failure).
Status ReadWholeFile(Env& env, const std::string& path, std::string* content);

// Writes `content` through a replacing file for `target`. On any failure
// `target` is as it was and no temporary file is left behind.
Status WriteFileReplacing(Env& env, const std::string& target, std::string_view content);

// One UTF-8 line for stderr: `what`, the Windows path, its host path and the
// reason of the failure, e.g. "the document could not be written:
// C:\out\a.xml (host /srv/c/out/a.xml): No space left on device".
std::string FailureText(Env& env, const Status& failure, std::string_view what,
                        const std::string& windowsPath);
// "C:\out\a.xml (host /srv/c/out/a.xml)" in UTF-8.
std::string PlaceText(Env& env, const std::string& windowsPath);

// The name of a temporary file of this process, "~stmtlink-PID-N.tmp": the
// process id keeps two runs apart, the counter two files of one run.
inline constexpr char kTemporaryPrefix[] = "~stmtlink-";
inline constexpr char kTemporarySuffix[] = ".tmp";
std::string NextTemporaryName();

// A temporary file name in the folder of `target` (same folder, so that
// ReplaceFile is one step), not yet taken.
std::string TemporarySibling(Env& env, const std::string& target);

}  // namespace platform
