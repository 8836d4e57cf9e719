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
std::set<std::wstring>& Pending() {
  static std::set<std::wstring> pending;
  return pending;
}

void RemovePendingAtExit() { RemovePendingTemporaries(); }

void AddPending(const std::wstring& path) {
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

class Win32File : public File {
 public:
  Win32File(Win32Env& env, HANDLE handle, std::string path)
      : env_(env), handle_(handle), path_(std::move(path)) {}
  ~Win32File() override { Close(); }

  bool Read(void* buffer, std::size_t size, std::size_t* got) override {
    if (got) *got = 0;
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    DWORD n = 0;
    if (!::ReadFile(handle_, buffer, static_cast<DWORD>(size), &n, nullptr)) {
      env_.RecordError(path_, GetLastError());
      return false;
    }
    if (got) *got = n;
    return true;
  }

  bool Write(const void* data, std::size_t size) override {
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    if (!env_.Allow("write", path_)) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
      DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
      DWORD n = 0;
      if (!::WriteFile(handle_, p, chunk, &n, nullptr)) {
        env_.RecordError(path_, GetLastError());
        return false;
      }
      if (n == 0) {
        env_.RecordError(path_, ERROR_DISK_FULL);
        return false;
      }
      p += n;
      size -= n;
    }
    return true;
  }

  bool Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return closeOk_;
    HANDLE h = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    closeOk_ = true;
    if (flushOnClose_) {
      if (!env_.Allow("fsync", path_)) {
        closeOk_ = false;
      } else if (!::FlushFileBuffers(h)) {
        env_.RecordError(path_, GetLastError());
        closeOk_ = false;
      }
    }
    if (closeOk_ && !env_.Allow("close", path_)) closeOk_ = false;
    if (!::CloseHandle(h) && closeOk_) {
      env_.RecordError(path_, GetLastError());
      closeOk_ = false;
    }
    return closeOk_;
  }

  void FlushOnClose() { flushOnClose_ = true; }

 private:
  Win32Env& env_;
  HANDLE handle_;
  std::string path_;  // UTF-8
  bool closeOk_ = false;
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
    file_->FlushOnClose();
    AddPending(temp_);
  }
  ~Win32ReplacingFile() override {
    file_->Close();
    if (!committed_) {
      ::DeleteFileW(temp_.c_str());
      DropPending(temp_);
    }
  }
  bool Read(void*, std::size_t, std::size_t* got) override {
    if (got) *got = 0;
    return false;
  }
  bool Write(const void* data, std::size_t size) override {
    return !closed_ && file_->Write(data, size);
  }
  bool Close() override {
    if (!closed_) {
      closed_ = true;
      closeOk_ = file_->Close();
    }
    return closeOk_;
  }
  bool Commit() override {
    if (committed_) return true;
    if (!Close()) return false;
    // The replaced file keeps its attributes (hidden, system, archive, ...).
    DWORD attributes = ::GetFileAttributesW(target_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
      if ((attributes & kept) != 0) {
        if (!env_.Allow("chmod", tempText_)) return false;
        if (!::SetFileAttributesW(temp_.c_str(), attributes & kept)) {
          env_.RecordError(tempText_, GetLastError());
          return false;
        }
      }
    }
    if (!env_.Allow("rename", targetText_)) return false;
    if (!::MoveFileExW(temp_.c_str(), target_.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      env_.RecordError(targetText_, GetLastError());
      return false;
    }
    committed_ = true;
    DropPending(temp_);
    return true;
  }

 private:
  Win32Env& env_;
  std::unique_ptr<Win32File> file_;
  std::wstring temp_, target_;
  std::string tempText_, targetText_;  // UTF-8
  bool closed_ = false, closeOk_ = false, committed_ = false;
};

class Win32FileLock : public FileLock {
 public:
  explicit Win32FileLock(HANDLE handle) : handle_(handle) {}
  ~Win32FileLock() override {
    if (locked_) {
      OVERLAPPED at{};
      ::UnlockFileEx(handle_, 0, 1, 0, &at);
    }
    ::CloseHandle(handle_);
  }
  HANDLE Handle() const { return handle_; }
  void SetLocked() { locked_ = true; }

 private:
  HANDLE handle_;
  bool locked_ = false;
};

}  // namespace

void RemovePendingTemporaries() {
  std::lock_guard<std::mutex> lock(gPendingMutex);
  for (const std::wstring& path : Pending()) ::DeleteFileW(path.c_str());
  Pending().clear();
}

Win32Env::Win32Env(std::string programPath) : programPath_(std::move(programPath)) {}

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

bool Win32Env::Allow(std::string_view op, const std::string& path) {
  if (!hook_ || hook_(op, path)) return true;
  RecordError(path, ERROR_IO_DEVICE);
  return false;
}

void Win32Env::RecordError(const std::string& path, unsigned long code) {
  lastError_.code = static_cast<int>(code == 0 ? ERROR_GEN_FAILURE : code);
  lastError_.hostPath = path;
  lastError_.reason = win32::SystemMessage(code);
}

bool Win32Env::Wide(const std::string& path, std::wstring* wide) {
  std::optional<std::wstring> converted = WideFromCp932(path);
  if (!converted) {
    lastError_.code = -1;
    lastError_.hostPath.clear();
    lastError_.reason = "the path is no CP932 text";
    return false;
  }
  *wide = std::move(*converted);
  return true;
}

bool Win32Env::Access(const std::string& path, int mode) {
  if (mode != 0 && mode != 2 && mode != 4 && mode != 6) return false;
  std::wstring wide;
  if (!Wide(path, &wide)) return false;
  DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    RecordError(Utf8Of(path), GetLastError());
    return false;
  }
  // A folder is never refused for writing by this test; a file with the
  // read-only attribute is.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) || !(mode & 2)) return true;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    RecordError(Utf8Of(path), ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

bool Win32Env::IsDirectory(const std::string& path) {
  std::wstring wide;
  if (!Wide(path, &wide)) return false;
  DWORD attributes = ::GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

DriveType Win32Env::GetDriveType(const std::string& root) {
  std::wstring wide;
  if (!Wide(root, &wide)) return DriveType::NoRootDir;
  return static_cast<DriveType>(::GetDriveTypeW(wide.c_str()));
}

bool Win32Env::CreateDirectory(const std::string& path) {
  std::wstring wide;
  if (!Wide(path, &wide)) return false;
  const std::string text = Utf8Of(path);
  if (!Allow("mkdir", text)) return false;
  if (!::CreateDirectoryW(wide.c_str(), nullptr)) {
    RecordError(text, GetLastError());
    return false;
  }
  return true;
}

bool Win32Env::RemoveDirectory(const std::string& path) {
  std::wstring wide;
  if (!Wide(path, &wide)) return false;
  const std::string text = Utf8Of(path);
  if (!Allow("rmdir", text)) return false;
  if (!::RemoveDirectoryW(wide.c_str())) {
    RecordError(text, GetLastError());
    return false;
  }
  return true;
}

std::optional<FileStatus> Win32Env::GetStatus(const std::string& path) {
  std::wstring wide;
  if (!Wide(path, &wide)) return std::nullopt;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    RecordError(Utf8Of(path), GetLastError());
    return std::nullopt;
  }
  FileStatus status;
  status.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  status.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return status;
}

std::unique_ptr<File> Win32Env::Open(const std::string& path, OpenMode mode) {
  std::wstring wide;
  if (!Wide(path, &wide)) return nullptr;
  const std::string text = Utf8Of(path);
  if (!Allow("open", text)) return nullptr;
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
        (attributes & FILE_ATTRIBUTE_READONLY)) {
      RecordError(text, ERROR_ACCESS_DENIED);
      return nullptr;
    }
  }
  HANDLE h =
      ::CreateFileW(wide.c_str(), access, share, nullptr, how, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    RecordError(text, GetLastError());
    return nullptr;
  }
  return std::make_unique<Win32File>(*this, h, text);
}

bool Win32Env::DeleteFile(const std::string& path) {
  std::wstring wide;
  if (!Wide(path, &wide)) return false;
  const std::string text = Utf8Of(path);
  if (!Allow("unlink", text)) return false;
  if (!::DeleteFileW(wide.c_str())) {
    RecordError(text, GetLastError());
    return false;
  }
  return true;
}

bool Win32Env::ReplaceFile(const std::string& from, const std::string& to) {
  std::wstring wideFrom, wideTo;
  if (!Wide(from, &wideFrom) || !Wide(to, &wideTo)) return false;
  const std::string text = Utf8Of(to);
  if (!Allow("rename", text)) return false;
  if (!::MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    RecordError(text, GetLastError());
    return false;
  }
  return true;
}

std::string Win32Env::GetTempPath() {
  wchar_t buffer[MAX_PATH + 2] = {};
  DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
  std::string path;
  if (n > 0 && n <= MAX_PATH + 1) path = Cp932FromWide(std::wstring(buffer, n)).value_or("");
  if (path.empty()) path = "C:\\";
  if (!EndsInBackslash(path)) path += '\\';
  return path;
}

std::string Win32Env::GetCurrentDirectory() {
  DWORD n = ::GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return std::string();
  std::wstring buffer(n, L'\0');
  n = ::GetCurrentDirectoryW(n, buffer.data());
  buffer.resize(n);
  return Cp932FromWide(buffer).value_or(std::string());
}

bool Win32Env::SetCurrentDirectory(const std::string& path) {
  std::wstring wide;
  if (!Wide(path, &wide)) return false;
  if (!::SetCurrentDirectoryW(wide.c_str())) {
    RecordError(Utf8Of(path), GetLastError());
    return false;
  }
  return true;
}

std::optional<std::string> Win32Env::WindowsFormOf(const std::string& hostPath) {
  std::optional<std::wstring> wide = win32::WideFromUtf8(hostPath);
  if (!wide) return std::nullopt;
  return Cp932FromWide(*wide);
}

std::optional<std::string> Win32Env::HostPathOf(const std::string& path) {
  std::optional<std::wstring> wide = WideFromCp932(path);
  if (!wide) return std::nullopt;
  return Utf8FromWide(*wide);
}

std::unique_ptr<ReplacingFile> Win32Env::CreateReplacing(const std::string& target) {
  std::wstring wideTarget;
  if (!Wide(target, &wideTarget)) return nullptr;
  const std::string targetText = Utf8Of(target);
  // What could not be opened for writing in place is refused before
  // anything is written: a folder, a file with the read-only attribute.
  DWORD attributes = ::GetFileAttributesW(wideTarget.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
    RecordError(targetText, ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const std::string temp = TemporarySibling(*this, target);
  std::wstring wideTemp;
  if (!Wide(temp, &wideTemp)) return nullptr;
  const std::string tempText = Utf8Of(temp);
  if (!Allow("open", tempText)) return nullptr;
  HANDLE h = ::CreateFileW(wideTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    RecordError(tempText, GetLastError());
    return nullptr;
  }
  return std::make_unique<Win32ReplacingFile>(
      *this, std::make_unique<Win32File>(*this, h, tempText), std::move(wideTemp),
      std::move(wideTarget), tempText, targetText);
}

std::unique_ptr<FileLock> Win32Env::LockFile(const std::string& path, int waitMs) {
  const std::string lockPath = path + ".lock";
  std::wstring wide;
  if (!Wide(lockPath, &wide)) return nullptr;
  const std::string text = Utf8Of(lockPath);
  if (!Allow("open", text)) return nullptr;
  // Read access is enough for the lock, so runs of other users share it.
  HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    RecordError(text, GetLastError());
    return nullptr;
  }
  auto lock = std::make_unique<Win32FileLock>(h);
  if (!Allow("lock", text)) return nullptr;
  const ULONGLONG start = ::GetTickCount64();
  for (;;) {
    OVERLAPPED at{};
    if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      lock->SetLocked();
      return lock;
    }
    DWORD code = GetLastError();
    if (code != ERROR_LOCK_VIOLATION && code != ERROR_IO_PENDING) {
      RecordError(text, code);
      return nullptr;
    }
    if (::GetTickCount64() - start >= static_cast<ULONGLONG>(waitMs < 0 ? 0 : waitMs)) {
      RecordError(text, ERROR_LOCK_VIOLATION);
      lastError_.reason = "still locked by another run after " + std::to_string(waitMs) + " ms";
      return nullptr;
    }
    ::Sleep(20);
  }
}

}  // namespace platform
