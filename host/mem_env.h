// An Env held wholly in memory, for unit tests of paths, folders, the
// settings file and the document: drives "C:" .. "Z:" of a chosen type,
// folders and files under them, read-only files, no host behind it.
#pragma once
#include <map>
#include <optional>
#include <set>
#include <string>

#include "host/env.h"

namespace platform {

class MemEnv : public Env {
 public:
  // Drive C: is fixed and its root exists; the current directory is "C:\".
  MemEnv();

  // Adds a drive with its root folder.
  void AddDrive(char letter, DriveType type);
  // Puts a file (its folders must exist); `readOnly` stands for the
  // read-only attribute.
  void PutFile(const std::string& path, std::string content, bool readOnly = false);
  // The content of a file; nullopt when there is none.
  std::optional<std::string> FileContent(const std::string& path) const;
  // Every folder and file, in the canonical form "C:\A\B", sorted.
  std::set<std::string> Entries() const;

  Status Access(const std::string& path, int mode) override;
  bool IsDirectory(const std::string& path) override;
  DriveType GetDriveType(const std::string& root) override;
  Status CreateDirectory(const std::string& path) override;
  Status RemoveDirectory(const std::string& path) override;
  std::optional<FileStatus> GetStatus(const std::string& path) override;
  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  Status DeleteFile(const std::string& path) override;
  Status ReplaceFile(const std::string& from, const std::string& to) override;
  std::string GetTempPath() override { return "C:\\TEMP\\"; }
  std::string GetCurrentDirectory() override { return cwd_; }
  Status SetCurrentDirectory(const std::string& path) override;
  std::string GetModuleFileName() override { return "C:\\PROG\\stmtlink.exe"; }
  std::optional<std::string> HostPathOf(const std::string& path) override {
    return Canonical(path);
  }
  // Held in this Env: a second lock on a path is refused while the first
  // lives, without waiting (nothing else could let it go meanwhile).
  Status LockFile(const std::string& path, int waitMs, std::unique_ptr<FileLock>* lock) override;

 private:
  struct MemFile {
    std::string content;
    bool readOnly = false;
  };
  friend class MemOpenFile;

  // "C:\A\B" for a drive path, resolved lexically as every Env does
  // (ResolvePath); nullopt for a path on no drive of this Env or with a name
  // no file can have. *asFolder: the path ends in a separator.
  std::optional<std::string> Canonical(const std::string& path, bool* asFolder = nullptr) const;
  bool ParentExists(const std::string& canonical) const;
  static Status Fail(int code, const std::string& where);

  std::map<char, DriveType> drives_;
  std::set<std::string> folders_;
  std::map<std::string, MemFile> files_;
  std::string cwd_ = "C:\\";
  std::set<std::string> locked_;
  friend class MemFileLock;
};

}  // namespace platform
