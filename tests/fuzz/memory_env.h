// An Env held in memory for the fuzz targets: files and folders by their
// Windows path (drive letters upper-cased, otherwise compared as they are),
// drive C: fixed, D: a CD-ROM, every other letter absent.
#pragma once
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/cp932.h"
#include "platform/env.h"

namespace fuzz {

// Files are kept in the public map and folders in a private set, both keyed by the form Key
// produces. The root of C: exists from construction, and nothing else does.
class MemoryEnv : public platform::Env {
 public:
  // "C:" is the root's key, because Key strips trailing backslashes down to the drive letter and
  // colon.
  MemoryEnv() { folders_.insert("C:"); }

  // Entries put here directly must already be in Key form, such as "C:\ZeimarkDef.ini", or lookups
  // will miss them.
  std::map<std::string, std::string> files;

  bool Access(const std::string& path, int mode) override {
    const std::string p = Key(path);
    if (folders_.count(p)) return true;
    // A folder passes every mode. A file passes only modes 0, 2, 4 and 6, since this Env has no
    // read-only files.
    return files.count(p) && (mode == 0 || mode == 2 || mode == 4 || mode == 6);
  }
  bool IsDirectory(const std::string& path) override { return folders_.count(Key(path)) > 0; }
  platform::DriveType GetDriveType(const std::string& root) override {
    if (root.empty()) return platform::DriveType::NoRootDir;
    // Only the first character is examined, so "c:\" and "C:" both count as drive C.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(root[0])));
    if (letter == 'C') return platform::DriveType::Fixed;
    if (letter == 'D') return platform::DriveType::CdRom;
    return platform::DriveType::NoRootDir;
  }
  bool CreateDirectory(const std::string& path) override {
    const std::string p = Key(path);
    // Folders are made one level at a time: "C:\a\b" is refused until "C:\a" exists. An existing
    // file or folder of the same name is refused as well.
    if (p.empty() || folders_.count(p) || files.count(p) || !folders_.count(Parent(p))) {
      return false;
    }
    folders_.insert(p);
    return true;
  }
  bool RemoveDirectory(const std::string& path) override {
    const std::string p = Key(path);
    // The root can never be removed, and any other folder is refused while a file or folder sits
    // directly inside it.
    if (p == "C:" || !folders_.count(p)) return false;
    for (const auto& f : files)
      if (Parent(f.first) == p) return false;
    for (const auto& d : folders_)
      if (d != p && Parent(d) == p) return false;
    folders_.erase(p);
    return true;
  }
  std::optional<platform::FileStatus> GetStatus(const std::string& path) override {
    const std::string p = Key(path);
    // A folder reports size 0.
    if (folders_.count(p)) return platform::FileStatus{0, true};
    auto it = files.find(p);
    if (it == files.end()) return std::nullopt;
    return platform::FileStatus{it->second.size(), false};
  }
  std::unique_ptr<platform::File> Open(const std::string& path, platform::OpenMode mode) override;
  bool DeleteFile(const std::string& path) override { return files.erase(Key(path)) > 0; }
  bool ReplaceFile(const std::string& from, const std::string& to) override {
    auto it = files.find(Key(from));
    if (it == files.end() || folders_.count(Key(to))) return false;
    // Any file already at the target is overwritten, but a folder at the target refuses the move.
    files[Key(to)] = std::move(it->second);
    files.erase(Key(from));
    return true;
  }
  std::string GetTempPath() override { return "C:\\"; }
  std::string GetCurrentDirectory() override { return cwd_; }
  bool SetCurrentDirectory(const std::string& path) override {
    if (!folders_.count(Key(path))) return false;
    // The path is stored exactly as given, not in Key form. Key later prefixes it to relative
    // paths.
    cwd_ = path;
    return true;
  }
  std::string GetModuleFileName() override { return "C:\\stmtlink.exe"; }
  std::optional<std::string> WindowsFormOf(const std::string&) override { return "C:\\"; }

 private:
  // Absolute form without a trailing backslash; relative paths against the
  // current folder.
  std::string Key(const std::string& path) const {
    std::string p = path;
    // Anything without a drive colon at its second character goes under the current folder. With
    // cwd "C:\", "a.xml" becomes "C:\a.xml", and "c:\out\\" becomes "C:\out".
    if (p.size() < 2 || p[1] != ':') p = cwd_ + (platform::EndsInBackslash(cwd_) ? "" : "\\") + p;
    p[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
    while (p.size() > 2 && platform::EndsInBackslash(p)) p.pop_back();
    return p;
  }
  static std::string Parent(const std::string& key) {
    std::size_t cut = std::string::npos;
    // The walk steps by whole CP932 characters, so the 0x5C trail byte of 表 or ソ is never taken
    // for a separator. The parent of "C:\表" is therefore "C:".
    for (std::size_t i = 0; i < key.size(); i += platform::CharLength(key, i))
      if (key[i] == '\\') cut = i;
    // A key with no backslash, such as "C:", has an empty parent, and an empty key is never a
    // folder.
    return cut == std::string::npos ? std::string() : key.substr(0, cut);
  }

  std::set<std::string> folders_;
  std::string cwd_ = "C:\\";
  friend class MemoryFile;
};

class MemoryFile : public platform::File {
 public:
  // content_ refers into the env's map, so the entry must stay in place for as long as this file
  // is used.
  MemoryFile(std::string& content, bool readable) : content_(content), readable_(readable) {}
  bool Read(void* buffer, std::size_t size, std::size_t* got) override {
    if (!readable_) return false;
    // Reading goes on from pos_. At the end it copies nothing, sets got to 0 and still returns
    // true.
    const std::size_t n = std::min(size, content_.size() - pos_);
    std::memcpy(buffer, content_.data() + pos_, n);
    pos_ += n;
    *got = n;
    return true;
  }
  bool Write(const void* data, std::size_t size) override {
    // Every write appends, no matter how far reading has gone.
    content_.append(static_cast<const char*>(data), size);
    return true;
  }
  bool Close() override { return true; }

 private:
  std::string& content_;
  bool readable_;
  std::size_t pos_ = 0;
};

inline std::unique_ptr<platform::File> MemoryEnv::Open(const std::string& path,
                                                       platform::OpenMode mode) {
  const std::string p = Key(path);
  // A folder never opens as a file, in any mode.
  if (folders_.count(p)) return nullptr;
  if (mode == platform::OpenMode::Write) {
    if (!folders_.count(Parent(p))) return nullptr;
    // Write mode needs an existing parent folder. It creates the file or empties it, and the
    // handle it returns cannot read.
    files[p].clear();
    return std::make_unique<MemoryFile>(files[p], false);
  }
  auto it = files.find(p);
  // Every mode other than Write needs the file to exist already and starts reading at its
  // beginning.
  if (it == files.end()) return nullptr;
  return std::make_unique<MemoryFile>(it->second, true);
}

}  // namespace fuzz
