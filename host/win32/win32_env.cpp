/*
 * Implements the Env on Windows. Program paths arrive as CP932, are turned into UTF-16 by Wide and
 * are passed to the system's wide calls, while each path's UTF-8 form goes to the hook and into
 * failure records. Changing operations first call Allow, which lets a hook refuse them as an I/O
 * error. CreateReplacing writes into a temporary sibling, tracked in a process-wide pending set
 * that an exit handler empties, until Commit moves it over the target. LockFile holds an exclusive
 * one-byte lock on the path's ".lock" companion.
 */
#include "host/win32/win32_env.h"

#include <windows.h>

#include <cstdlib>
#include <mutex>
#include <set>

#include "host/cp932.h"
#include "host/win32/wide.h"

// The Env's methods carry the names of the system's calls.
#undef CreateDirectory
#undef RemoveDirectory
#undef DeleteFile
#undef ReplaceFile
#undef GetTempPath
#undef GetCurrentDirectory
#undef SetCurrentDirectory
#undef GetModuleFileName
#undef GetDriveType
#undef LockFile

namespace platform {

using win32::Cp932FromWide;
using win32::Utf8FromWide;
using win32::WideFromCp932;

namespace {

// Temporary files of replacing files not yet committed or destroyed.
std::mutex gPendingMutex;
// A function-local static, so the set exists before its first use. All access goes through
// gPendingMutex.
std::set<std::wstring>& Pending() {
  static std::set<std::wstring> pending;
  return pending;
}

// atexit needs a plain function. On normal exit it deletes every temporary still pending.
void RemovePendingAtExit() { RemovePendingTemporaries(); }

void AddPending(const std::wstring& path) {
  // The exit handler is registered exactly once, on the first temporary, even when several threads
  // add at the same time.
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(RemovePendingAtExit); });
  std::lock_guard<std::mutex> lock(gPendingMutex);
  Pending().insert(path);
}

void DropPending(const std::wstring& path) {
  std::lock_guard<std::mutex> lock(gPendingMutex);
  Pending().erase(path);
}

// The path's text for the hook and the failure record.
std::string Utf8Of(const std::string& cp932) { return ValidUtf8(Cp932ToUtf8(cp932)); }

// Owns one system handle and closes it on destruction. Writes and the close steps go through the
// Env's hook under the file's UTF-8 path.
class Win32File : public File {
 public:
  Win32File(Win32Env& env, HANDLE handle, std::string path)
      : env_(env), handle_(handle), path_(std::move(path)) {}
  ~Win32File() override { Close(); }

  Status Read(void* buffer, std::size_t size, std::size_t* got) override {
    // got is zeroed first so that every failure reports 0 bytes. A successful read of 0 bytes
    // means end of file.
    if (got) *got = 0;
    if (handle_ == INVALID_HANDLE_VALUE) return Win32Env::Failure(path_, ERROR_INVALID_HANDLE);
    DWORD n = 0;
    if (!::ReadFile(handle_, buffer, static_cast<DWORD>(size), &n, nullptr))
      return Win32Env::Failure(path_, GetLastError());
    if (got) *got = n;
    return Status();
  }

  Status Write(const void* data, std::size_t size) override {
    if (handle_ == INVALID_HANDLE_VALUE) return Win32Env::Failure(path_, ERROR_INVALID_HANDLE);
    if (Status allowed = env_.Allow("write", path_); !allowed) return allowed;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
      // WriteFile takes a DWORD count, so large buffers go in pieces of at most 0x10000000 bytes.
      // For example, 600 MiB goes as 256, 256 and 88 MiB.
      DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
      DWORD n = 0;
      if (!::WriteFile(handle_, p, chunk, &n, nullptr))
        return Win32Env::Failure(path_, GetLastError());
      // A write that succeeds but moves no bytes would loop forever, so it is reported as a full
      // disk.
      if (n == 0) return Win32Env::Failure(path_, ERROR_DISK_FULL);
      p += n;
      size -= n;
    }
    return Status();
  }

  Status Close() override {
    // A repeated Close returns the first close's outcome. handle_ is cleared before any step runs,
    // so the handle is never closed twice.
    if (handle_ == INVALID_HANDLE_VALUE) return closeStatus_;
    HANDLE h = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    // The flush step is requested only by replacing files. Each later step runs only while the
    // earlier ones succeeded and the first failure is kept, but CloseHandle always runs.
    if (flushOnClose_) {
      closeStatus_ = env_.Allow("fsync", path_);
      if (closeStatus_ && !::FlushFileBuffers(h))
        closeStatus_ = Win32Env::Failure(path_, GetLastError());
    }
    if (closeStatus_) closeStatus_ = env_.Allow("close", path_);
    if (!::CloseHandle(h) && closeStatus_) closeStatus_ = Win32Env::Failure(path_, GetLastError());
    return closeStatus_;
  }

  void FlushOnClose() { flushOnClose_ = true; }

 private:
  Win32Env& env_;
  HANDLE handle_;
  std::string path_;  // UTF-8
  Status closeStatus_;
  bool flushOnClose_ = false;
};

// The new content in a temporary file beside the target: flushed to disk at
// Close, given the target's attributes and moved over it with write-through
// at Commit. Until then the target stays as it was; a file destroyed
// without a Commit removes its temporary.
class Win32ReplacingFile : public ReplacingFile {
 public:
  Win32ReplacingFile(Win32Env& env, std::unique_ptr<Win32File> file, std::wstring temp,
                     std::wstring target, std::string tempText, std::string targetText)
      : env_(env),
        file_(std::move(file)),
        temp_(std::move(temp)),
        target_(std::move(target)),
        tempText_(std::move(tempText)),
        targetText_(std::move(targetText)) {
    // Flushing at Close puts the temporary's content on disk before Commit's rename.
    file_->FlushOnClose();
    AddPending(temp_);
  }
  // Closes the file and, unless it was committed, deletes the temporary and drops it from the
  // pending set.
  ~Win32ReplacingFile() override {
    file_->Close();
    if (!committed_) {
      ::DeleteFileW(temp_.c_str());
      DropPending(temp_);
    }
  }
  Status Read(void*, std::size_t, std::size_t* got) override {
    if (got) *got = 0;
    // The temporary is opened write-only, so reading is refused as access denied.
    return Win32Env::Failure(tempText_, ERROR_ACCESS_DENIED);
  }
  Status Write(const void* data, std::size_t size) override {
    if (closed_) return Win32Env::Failure(tempText_, ERROR_INVALID_HANDLE);
    return file_->Write(data, size);
  }
  Status Close() override {
    if (!closed_) {
      closed_ = true;
      closeStatus_ = file_->Close();
    }
    return closeStatus_;
  }
  Status Commit() override {
    // Once committed, Commit does nothing. It closes first, so a failed flush or close stops it
    // before the target is touched.
    if (committed_) return Status();
    if (Status closed = Close(); !closed) return closed;
    // The replaced file keeps its attributes (hidden, system, archive, ...).
    DWORD attributes = ::GetFileAttributesW(target_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
      // Only the kept bits are copied. A hidden, archived target gives the temporary
      // HIDDEN|ARCHIVE, while bits such as DIRECTORY are never copied.
      if ((attributes & kept) != 0) {
        if (Status allowed = env_.Allow("chmod", tempText_); !allowed) return allowed;
        if (!::SetFileAttributesW(temp_.c_str(), attributes & kept))
          return Win32Env::Failure(tempText_, GetLastError());
      }
    }
    if (Status allowed = env_.Allow("rename", targetText_); !allowed) return allowed;
    // MOVEFILE_WRITE_THROUGH returns only after the move is on disk. If the move fails, committed_
    // stays false, so the destructor removes the temporary.
    if (!::MoveFileExW(temp_.c_str(), target_.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return Win32Env::Failure(targetText_, GetLastError());
    committed_ = true;
    DropPending(temp_);
    return Status();
  }

 private:
  Win32Env& env_;
  std::unique_ptr<Win32File> file_;
  std::wstring temp_, target_;
  std::string tempText_, targetText_;  // UTF-8
  Status closeStatus_;
  bool closed_ = false, committed_ = false;
};

class Win32FileLock : public FileLock {
 public:
  explicit Win32FileLock(HANDLE handle) : handle_(handle) {}
  // The one-byte lock at offset 0 is released before the handle closes. The handle is closed
  // whether or not the lock was taken.
  ~Win32FileLock() override {
    if (locked_) {
      OVERLAPPED at{};
      ::UnlockFileEx(handle_, 0, 1, 0, &at);
    }
    ::CloseHandle(handle_);
  }
  void SetLocked() { locked_ = true; }

 private:
  HANDLE handle_;
  bool locked_ = false;
};

}  // namespace

// Deletes each pending temporary under the mutex and empties the set. Results of the deletions are
// not checked.
void RemovePendingTemporaries() {
  std::lock_guard<std::mutex> lock(gPendingMutex);
  for (const std::wstring& path : Pending()) ::DeleteFileW(path.c_str());
  Pending().clear();
}

Win32Env::Win32Env(std::string programPath) : programPath_(std::move(programPath)) {}

// The buffer doubles until the path fits. GetModuleFileNameW returns the full buffer size when it
// truncates, so n below the size means the whole path was written; a 300-character path goes from
// 260 to 520. A path with no CP932 form gives an empty string.
std::string Win32Env::SystemProgramPath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::string();
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  return Cp932FromWide(buffer).value_or(std::string());
}

Status Win32Env::Allow(std::string_view op, const std::string& path) {
  // With no hook, everything is allowed. A refusal is reported as ERROR_IO_DEVICE under the given
  // path.
  if (!hook_ || hook_(op, path)) return Status();
  return Failure(path, ERROR_IO_DEVICE);
}

Status Win32Env::Failure(const std::string& path, unsigned long code) {
  // A code of 0 is replaced by ERROR_GEN_FAILURE so that the failure's text never reads as
  // success.
  if (code == 0) code = ERROR_GEN_FAILURE;
  return Status::Error(static_cast<int>(code), path, win32::SystemMessage(code));
}

Status Win32Env::Wide(const std::string& path, std::wstring* wide) {
  std::optional<std::wstring> converted = WideFromCp932(path);
  // Code -1 with an empty host path marks a path that has no host form, as Status describes.
  if (!converted) return Status::Error(-1, std::string(), "the path is no CP932 text");
  *wide = std::move(*converted);
  return Status();
}

Status Win32Env::Access(const std::string& path, int mode) {
  // Only the access modes 0 (exists), 2 (write), 4 (read) and 6 (read and write) are accepted.
  if (mode != 0 && mode != 2 && mode != 4 && mode != 6)
    return Failure(Utf8Of(path), ERROR_INVALID_PARAMETER);
  std::wstring wide;
  if (Status s = Wide(path, &wide); !s) return s;
  DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Failure(Utf8Of(path), GetLastError());
  // A folder is never refused for writing by this test; a file with the
  // read-only attribute is.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) || !(mode & 2)) return Status();
  if (attributes & FILE_ATTRIBUTE_READONLY) return Failure(Utf8Of(path), ERROR_ACCESS_DENIED);
  return Status();
}

bool Win32Env::IsDirectory(const std::string& path) {
  std::wstring wide;
  if (!Wide(path, &wide)) return false;
  DWORD attributes = ::GetFileAttributesW(wide.c_str());
  // A path that cannot be converted or looked up counts as no folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

DriveType Win32Env::GetDriveType(const std::string& root) {
  std::wstring wide;
  // A root with no UTF-16 form counts as no root. Otherwise the system's code is cast directly to
  // DriveType.
  if (!Wide(root, &wide)) return DriveType::NoRootDir;
  return static_cast<DriveType>(::GetDriveTypeW(wide.c_str()));
}

Status Win32Env::CreateDirectory(const std::string& path) {
  std::wstring wide;
  if (Status s = Wide(path, &wide); !s) return s;
  const std::string text = Utf8Of(path);
  if (Status allowed = Allow("mkdir", text); !allowed) return allowed;
  if (!::CreateDirectoryW(wide.c_str(), nullptr)) return Failure(text, GetLastError());
  return Status();
}

Status Win32Env::RemoveDirectory(const std::string& path) {
  std::wstring wide;
  if (Status s = Wide(path, &wide); !s) return s;
  const std::string text = Utf8Of(path);
  if (Status allowed = Allow("rmdir", text); !allowed) return allowed;
  if (!::RemoveDirectoryW(wide.c_str())) return Failure(text, GetLastError());
  return Status();
}

std::optional<FileStatus> Win32Env::GetStatus(const std::string& path) {
  std::wstring wide;
  if (!Wide(path, &wide)) return std::nullopt;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  FileStatus status;
  status.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // The size joins the two 32-bit halves, so high 1 and low 0 give 4 GiB.
  status.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return status;
}

Status Win32Env::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  // The output is cleared first so that every failure returns with no file.
  file->reset();
  std::wstring wide;
  if (Status s = Wide(path, &wide); !s) return s;
  const std::string text = Utf8Of(path);
  if (Status allowed = Allow("open", text); !allowed) return allowed;
  // Read mode gives read access, lets others read and write, and needs the file to exist. Write
  // mode takes the file exclusively and creates or truncates it. ReadWrite lets others only read
  // and also needs the file to exist.
  DWORD access = GENERIC_READ, share = FILE_SHARE_READ | FILE_SHARE_WRITE, how = OPEN_EXISTING;
  if (mode == OpenMode::Write) {
    access = GENERIC_WRITE;
    share = 0;
    how = CREATE_ALWAYS;
  } else if (mode == OpenMode::ReadWrite) {
    access = GENERIC_READ | GENERIC_WRITE;
    share = FILE_SHARE_READ;
  }
  if (mode != OpenMode::Read) {
    // A file with the read-only attribute is refused for writing, also where
    // the system would let the process write it anyway (an administrator
    // under Wine).
    DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        (attributes & FILE_ATTRIBUTE_READONLY))
      return Failure(text, ERROR_ACCESS_DENIED);
  }
  HANDLE h =
      ::CreateFileW(wide.c_str(), access, share, nullptr, how, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failure(text, GetLastError());
  *file = std::make_unique<Win32File>(*this, h, text);
  return Status();
}

Status Win32Env::DeleteFile(const std::string& path) {
  std::wstring wide;
  if (Status s = Wide(path, &wide); !s) return s;
  const std::string text = Utf8Of(path);
  if (Status allowed = Allow("unlink", text); !allowed) return allowed;
  if (!::DeleteFileW(wide.c_str())) return Failure(text, GetLastError());
  return Status();
}

// Both paths must convert. The hook and any failure name only the destination, under "rename".
Status Win32Env::ReplaceFile(const std::string& from, const std::string& to) {
  std::wstring wideFrom, wideTo;
  if (Status s = Wide(from, &wideFrom); !s) return s;
  if (Status s = Wide(to, &wideTo); !s) return s;
  const std::string text = Utf8Of(to);
  if (Status allowed = Allow("rename", text); !allowed) return allowed;
  if (!::MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return Failure(text, GetLastError());
  return Status();
}

std::string Win32Env::GetTempPath() {
  wchar_t buffer[MAX_PATH + 2] = {};
  // GetTempPathW returns the length without terminator when the path fits, and the size it would
  // need when it does not, so only n up to MAX_PATH + 1 is taken as a path. Any other result, or a
  // conversion failure, falls back to "C:\".
  DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
  std::string path;
  if (n > 0 && n <= MAX_PATH + 1) path = Cp932FromWide(std::wstring(buffer, n)).value_or("");
  if (path.empty()) path = "C:\\";
  if (!EndsInBackslash(path)) path += '\\';
  return path;
}

std::string Win32Env::GetCurrentDirectory() {
  // The sizing call includes the terminator, and the second call returns the length without it, so
  // the resize drops the terminator.
  DWORD n = ::GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return std::string();
  std::wstring buffer(n, L'\0');
  n = ::GetCurrentDirectoryW(n, buffer.data());
  buffer.resize(n);
  return Cp932FromWide(buffer).value_or(std::string());
}

Status Win32Env::SetCurrentDirectory(const std::string& path) {
  std::wstring wide;
  if (Status s = Wide(path, &wide); !s) return s;
  if (!::SetCurrentDirectoryW(wide.c_str())) return Failure(Utf8Of(path), GetLastError());
  return Status();
}

// Maps a UTF-8 host path to CP932 through UTF-16. The result is nullopt when either step fails.
std::optional<std::string> Win32Env::WindowsFormOf(const std::string& hostPath) {
  std::optional<std::wstring> wide = win32::WideFromUtf8(hostPath);
  if (!wide) return std::nullopt;
  return Cp932FromWide(*wide);
}

// The reverse mapping, CP932 to UTF-8. Only invalid CP932 gives nullopt.
std::optional<std::string> Win32Env::HostPathOf(const std::string& path) {
  std::optional<std::wstring> wide = WideFromCp932(path);
  if (!wide) return std::nullopt;
  return Utf8FromWide(*wide);
}

Status Win32Env::CreateReplacing(const std::string& target, std::unique_ptr<ReplacingFile>* file) {
  file->reset();
  std::wstring wideTarget;
  if (Status s = Wide(target, &wideTarget); !s) return s;
  const std::string targetText = Utf8Of(target);
  // What could not be opened for writing in place is refused before
  // anything is written: a folder, a file with the read-only attribute.
  DWORD attributes = ::GetFileAttributesW(wideTarget.c_str());
  // A missing target is accepted, but an existing folder or read-only file is refused.
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
    return Failure(targetText, ERROR_ACCESS_DENIED);
  // The temporary's name is converted and checked by the hook like any other path.
  const std::string temp = TemporarySibling(*this, target);
  std::wstring wideTemp;
  if (Status s = Wide(temp, &wideTemp); !s) return s;
  const std::string tempText = Utf8Of(temp);
  if (Status allowed = Allow("open", tempText); !allowed) return allowed;
  // CREATE_NEW fails when the temporary already exists, so no existing file is overwritten. A
  // share mode of 0 keeps others out while it is written.
  HANDLE h = ::CreateFileW(wideTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failure(tempText, GetLastError());
  *file = std::make_unique<Win32ReplacingFile>(
      *this, std::make_unique<Win32File>(*this, h, tempText), std::move(wideTemp),
      std::move(wideTarget), tempText, targetText);
  return Status();
}

Status Win32Env::LockFile(const std::string& path, int waitMs, std::unique_ptr<FileLock>* lock) {
  lock->reset();
  // The lock lives in a companion file, so "data.ini" is locked through "data.ini.lock".
  // OPEN_ALWAYS creates it when missing, and nothing here deletes it.
  const std::string lockPath = path + ".lock";
  std::wstring wide;
  if (Status s = Wide(lockPath, &wide); !s) return s;
  const std::string text = Utf8Of(lockPath);
  if (Status allowed = Allow("open", text); !allowed) return allowed;
  // Read access is enough for the lock, so runs of other users share it.
  HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failure(text, GetLastError());
  // Owning the handle now closes it on every early return below.
  auto held = std::make_unique<Win32FileLock>(h);
  if (Status allowed = Allow("lock", text); !allowed) return allowed;
  const ULONGLONG start = ::GetTickCount64();
  for (;;) {
    OVERLAPPED at{};
    // Each attempt is non-blocking and covers one byte at offset 0.
    if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      held->SetLocked();
      *lock = std::move(held);
      return Status();
    }
    DWORD code = GetLastError();
    // Only "already locked" results are retried; any other error fails at once.
    if (code != ERROR_LOCK_VIOLATION && code != ERROR_IO_PENDING) return Failure(text, code);
    // The time is checked after each failed attempt, so a waitMs of 0 or below makes a single
    // attempt. A waitMs of 100 makes roughly six attempts about 20 ms apart.
    if (::GetTickCount64() - start >= static_cast<ULONGLONG>(waitMs < 0 ? 0 : waitMs)) {
      return Status::Error(static_cast<int>(ERROR_LOCK_VIOLATION), text,
                           "still locked by another run after " + std::to_string(waitMs) + " ms");
    }
    ::Sleep(20);
  }
}

}  // namespace platform
