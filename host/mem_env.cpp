/*
 * MemEnv keeps a drive table, a set of folder keys and a map from file keys to content and a
 * read-only flag. Every key is the canonical "C:\A\B" form that Canonical builds with ResolvePath
 * against cwd_. Each Env call first turns its path into that key, then checks folders_ and files_,
 * and reports failure as an errno Status through Fail. Open returns a MemOpenFile that holds only
 * the key and looks the entry up again on each call. If the file is deleted or replaced after
 * opening, reads then see no data and writes are refused. LockFile records a lock key in locked_,
 * and the MemFileLock destructor removes it.
 */
#include "host/mem_env.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/cp932.h"
#include "host/path.h"

namespace platform {

namespace {

// The first three bytes, which are "C:\" for any canonical drive path.
std::string RootOf(const std::string& canonical) { return canonical.substr(0, 3); }

// The folder of a canonical path; the last separator is found character by
// character, since a double-byte character may end in the byte of a backslash.
std::string FolderOf(const std::string& canonical) {
  std::size_t cut = 0;
  // The loop steps by whole characters, so a trail byte is never tested against the backslash.
  for (std::size_t i = 0; i < canonical.size(); i += CharLength(canonical, i)) {
    if (canonical[i] == '\\') cut = i;
  }
  // For example, "C:\A\B" cuts at 4 and gives "C:\A", while "C:\A" cuts at 2, the root's own
  // backslash, and gives "C:\".
  return cut <= 2 ? RootOf(canonical) : canonical.substr(0, cut);
}

}  // namespace

// A file open on a MemEnv: reads and writes at one position from its start,
// as a host file does, straight in its content.
class MemOpenFile : public File {
 public:
  // The key is canonical, and writable is false only for OpenMode::Read.
  MemOpenFile(MemEnv& env, std::string key, bool writable)
      : env_(env), key_(std::move(key)), writable_(writable) {}
  // Copies from offset_ up to the end of the content. For example, with 10 bytes at offset 8, a
  // request for 5 gives 2. At or past the end, or when the entry is gone, got is 0 and the call
  // still succeeds; only a closed file reports EBADF.
  Status Read(void* buffer, std::size_t size, std::size_t* got) override {
    auto it = env_.files_.find(key_);
    std::size_t n = 0;
    if (!closed_ && it != env_.files_.end() && offset_ < it->second.content.size()) {
      n = std::min(size, it->second.content.size() - offset_);
      std::memcpy(buffer, it->second.content.data() + offset_, n);
      offset_ += n;
    }
    if (got) *got = n;
    return closed_ ? MemEnv::Fail(EBADF, key_) : Status();
  }
  Status Write(const void* data, std::size_t size) override {
    auto it = env_.files_.find(key_);
    if (closed_ || !writable_ || it == env_.files_.end()) return MemEnv::Fail(EBADF, key_);
    std::string& content = it->second.content;
    // The content may have shrunk since the last call, for instance when another open in Write
    // mode truncated it, so the position is clamped before the replace.
    offset_ = std::min(offset_, content.size());
    // Overwrites in place and extends past the end. For example, "abcdef" at offset 4 with 5 bytes
    // "VWXYZ" replaces 2 bytes and gives "abcdVWXYZ".
    content.replace(offset_, std::min(size, content.size() - offset_),
                    static_cast<const char*>(data), size);
    offset_ += size;
    return Status();
  }
  // Nothing is flushed, because the data already lives in files_; only later calls change, and
  // they fail with EBADF.
  Status Close() override {
    closed_ = true;
    return Status();
  }

 private:
  MemEnv& env_;
  std::string key_;
  bool writable_;
  std::size_t offset_ = 0;
  bool closed_ = false;
};

MemEnv::MemEnv() { AddDrive('C', DriveType::Fixed); }

// The letter is upper-cased, so 'c' and 'C' name the same drive. Adding the root folder lets
// ParentExists accept "X:\name". Adding a drive again only changes its type.
void MemEnv::AddDrive(char letter, DriveType type) {
  letter = AsciiUpper(letter);
  drives_[letter] = type;
  folders_.insert(std::string(1, letter) + ":\\");
}

// Rejects a path that cannot be resolved, a network path (letter 0), a drive that was never added,
// and any component that IsValidName refuses.
std::optional<std::string> MemEnv::Canonical(const std::string& path, bool* asFolder) const {
  std::optional<ResolvedPath> p = ResolvePath(path, cwd_);
  if (!p || p->letter == 0 || drives_.count(p->letter) == 0) return std::nullopt;
  for (const std::string& part : p->parts) {
    if (!IsValidName(part)) return std::nullopt;
  }
  // ResolvePath sets trailingSeparator only when there are components, so "C:\" never counts as
  // asFolder.
  if (asFolder != nullptr) *asFolder = p->trailingSeparator;
  return WindowsString(*p);
}

bool MemEnv::ParentExists(const std::string& canonical) const {
  // A root has no parent; the size check keeps "C:\" from finding itself through FolderOf.
  return canonical.size() > 3 && folders_.count(FolderOf(canonical)) != 0;
}

Status MemEnv::Fail(int code, const std::string& where) { return Status::FromErrno(code, where); }

// Skips paths that do not map, overwrites an existing entry, and neither checks nor creates
// folders.
void MemEnv::PutFile(const std::string& path, std::string content, bool readOnly) {
  if (std::optional<std::string> key = Canonical(path)) {
    files_[*key] = MemFile{std::move(content), readOnly};
  }
}

std::optional<std::string> MemEnv::FileContent(const std::string& path) const {
  std::optional<std::string> key = Canonical(path);
  if (!key) return std::nullopt;
  auto it = files_.find(*key);
  if (it == files_.end()) return std::nullopt;
  return it->second.content;
}

// Folders and files share one set, which is sorted bytewise.
std::set<std::string> MemEnv::Entries() const {
  std::set<std::string> all = folders_;
  for (const auto& [key, file] : files_) all.insert(key);
  return all;
}

// A folder passes whatever the mode. A file is refused in this order: missing, then named with a
// trailing separator, then asked for the mode bit with value 2 while it is read-only.
Status MemEnv::Access(const std::string& path, int mode) {
  bool asFolder = false;
  std::optional<std::string> key = Canonical(path, &asFolder);
  if (!key) return Fail(ENOENT, path);
  if (folders_.count(*key)) return Status();  // a folder: only that it exists
  auto it = files_.find(*key);
  if (it == files_.end()) return Fail(ENOENT, *key);
  if (asFolder) return Fail(ENOTDIR, *key);
  if ((mode & 2) && it->second.readOnly) return Fail(EACCES, *key);
  return Status();
}

bool MemEnv::IsDirectory(const std::string& path) {
  std::optional<std::string> key = Canonical(path);
  return key && folders_.count(*key) != 0;
}

// Only the first two bytes count, so "c:" and "C:\" give the same answer.
DriveType MemEnv::GetDriveType(const std::string& root) {
  if (root.size() < 2 || root[1] != ':') return DriveType::NoRootDir;
  auto it = drives_.find(AsciiUpper(root[0]));
  return it == drives_.end() ? DriveType::NoRootDir : it->second;
}

// Creates one level only. "C:\A\B" fails with ENOENT while "C:\A" is missing, and a root already
// sits in folders_, so it fails with EEXIST.
Status MemEnv::CreateDirectory(const std::string& path) {
  std::optional<std::string> key = Canonical(path);
  if (!key) return Fail(ENOENT, path);
  if (folders_.count(*key) || files_.count(*key)) return Fail(EEXIST, *key);
  if (!ParentExists(*key)) return Fail(ENOENT, *key);
  folders_.insert(*key);
  return Status();
}

Status MemEnv::RemoveDirectory(const std::string& path) {
  std::optional<std::string> key = Canonical(path);
  if (!key || !folders_.count(*key)) return Fail(ENOENT, key.value_or(path));
  // A drive root is the only 3-byte canonical key, and it cannot be removed.
  if (key->size() == 3) return Fail(EBUSY, *key);
  // Adding the backslash keeps "C:\AB" from counting as inside "C:\A". Any file inside counts too,
  // including lock entries.
  const std::string inside = *key + "\\";
  for (const std::string& entry : Entries()) {
    if (entry.compare(0, inside.size(), inside) == 0) return Fail(ENOTEMPTY, *key);
  }
  folders_.erase(*key);
  return Status();
}

// A folder reports size 0 and the folder flag. A file named with a trailing separator reports
// nothing.
std::optional<FileStatus> MemEnv::GetStatus(const std::string& path) {
  bool asFolder = false;
  std::optional<std::string> key = Canonical(path, &asFolder);
  if (!key) return std::nullopt;
  if (folders_.count(*key)) return FileStatus{0, true};
  auto it = files_.find(*key);
  if (it == files_.end() || asFolder) return std::nullopt;
  return FileStatus{it->second.content.size(), false};
}

Status MemEnv::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  // The pointer is cleared first, so every failed call leaves it null.
  file->reset();
  bool asFolder = false;
  std::optional<std::string> key = Canonical(path, &asFolder);
  if (!key) return Fail(ENOENT, path);
  if (folders_.count(*key)) return Fail(EISDIR, *key);
  auto it = files_.find(*key);
  // Only Write may create a file; Read and any other mode need an existing one.
  if (mode != OpenMode::Write && it == files_.end()) return Fail(ENOENT, *key);
  // "C:\\name\\" names a folder: not the file, and no new file either.
  if (asFolder) return Fail(mode == OpenMode::Write ? EISDIR : ENOTDIR, *key);
  // Any mode other than Read needs a writable file and an existing parent folder. Only Write
  // truncates, and it creates the entry through operator[] when missing. Other modes keep the
  // content and start writing at offset 0.
  if (mode != OpenMode::Read) {
    if (it != files_.end() && it->second.readOnly) return Fail(EACCES, *key);
    if (!ParentExists(*key)) return Fail(ENOENT, *key);
    if (mode == OpenMode::Write) files_[*key].content.clear();
  }
  *file = std::make_unique<MemOpenFile>(*this, *key, mode != OpenMode::Read);
  return Status();
}

// Checks happen in this order: missing, then trailing separator, then read-only.
Status MemEnv::DeleteFile(const std::string& path) {
  bool asFolder = false;
  std::optional<std::string> key = Canonical(path, &asFolder);
  if (!key || !files_.count(*key)) return Fail(ENOENT, key.value_or(path));
  if (asFolder) return Fail(ENOTDIR, *key);
  if (files_[*key].readOnly) return Fail(EACCES, *key);
  files_.erase(*key);
  return Status();
}

Status MemEnv::ReplaceFile(const std::string& from, const std::string& to) {
  std::optional<std::string> source = Canonical(from), target = Canonical(to);
  if (!source || !target || !files_.count(*source)) return Fail(ENOENT, source.value_or(from));
  if (folders_.count(*target)) return Fail(EISDIR, *target);
  if (!ParentExists(*target)) return Fail(ENOENT, *target);
  // The entry is moved into a local before the erase, so replacing a file with itself still works.
  // The entry keeps its read-only flag, and an existing target is overwritten whatever its flag
  // is.
  MemFile moved = std::move(files_[*source]);
  files_.erase(*source);
  files_[*target] = std::move(moved);
  return Status();
}

Status MemEnv::SetCurrentDirectory(const std::string& path) {
  std::optional<std::string> key = Canonical(path);
  if (!key || !folders_.count(*key)) return Fail(ENOENT, key.value_or(path));
  // Later relative paths and "C:x" forms resolve against this canonical folder.
  cwd_ = *key;
  return Status();
}

class MemFileLock : public FileLock {
 public:
  MemFileLock(MemEnv& env, std::string key) : env_(env), key_(std::move(key)) {}
  // Erasing the key frees the path for the next LockFile. The env_ reference requires the MemEnv
  // to outlive the lock.
  ~MemFileLock() override { env_.locked_.erase(key_); }

 private:
  MemEnv& env_;
  std::string key_;
};

Status MemEnv::LockFile(const std::string& path, int waitMs, std::unique_ptr<FileLock>* lock) {
  lock->reset();
  std::optional<std::string> key = Canonical(path);
  if (!key) return Fail(ENOENT, path);
  // The lock is an entry beside the path, such as "C:\A\doc.lock" for "C:\A\doc". It is created
  // empty when missing and stays in files_ after release.
  const std::string lockKey = *key + ".lock";
  if (folders_.count(lockKey)) return Fail(EISDIR, lockKey);
  if (!files_.count(lockKey)) {
    if (!ParentExists(lockKey)) return Fail(ENOENT, lockKey);
    files_[lockKey];
  }
  // A second lock is refused at once, and waitMs appears only in the message.
  if (!locked_.insert(lockKey).second) {
    return Status::Error(EWOULDBLOCK, lockKey,
                         "still locked by another run after " + std::to_string(waitMs) + " ms");
  }
  *lock = std::make_unique<MemFileLock>(*this, lockKey);
  return Status();
}

}  // namespace platform
