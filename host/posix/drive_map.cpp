/*
 * Parses semicolon-separated drive and share maps and stops at the first malformed entry with a
 * message. PathMapper then translates paths in both directions. ToHost resolves a Windows path
 * with ResolvePath, picks the drive or share host root and appends each CP932 component converted
 * to UTF-8. ToWindows picks the drive whose host root has the most leading components in common
 * with the path and converts the rest back to CP932. NormalizeHostPath turns host roots absolute,
 * so a relative root depends on the process's working folder when it is normalized.
 */
#include "host/posix/drive_map.h"

#include <algorithm>

#include "host/cp932.h"
#include "host/path.h"
#include "host/posix/host_paths.h"

namespace platform {

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

// Empty entries are dropped, so "a;;b;" gives {"a", "b"}. The <= bound lets the final entry be
// read when no ';' follows it.
std::vector<std::string> SplitEntries(const std::string& text) {
  std::vector<std::string> entries;
  std::size_t i = 0;
  while (i <= text.size()) {
    std::size_t end = text.find(';', i);
    if (end == std::string::npos) end = text.size();
    if (end > i) entries.push_back(text.substr(i, end - i));
    i = end + 1;
  }
  return entries;
}

// Always returns false. Callers use it only to fill in the message.
bool Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

std::optional<DriveType> DriveTypeNamed(std::string name) {
  // Type names match without regard to ASCII case.
  for (char& c : name) c = static_cast<char>(AsciiUpper(c));
  static const struct {
    const char* name;
    DriveType type;
  } kTypes[] = {{"FIXED", DriveType::Fixed},     {"REMOVABLE", DriveType::Removable},
                {"REMOTE", DriveType::Remote},   {"CDROM", DriveType::CdRom},
                {"RAMDISK", DriveType::RamDisk}, {"UNKNOWN", DriveType::Unknown}};
  for (const auto& t : kTypes) {
    if (name == t.name) return t.type;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<DriveMapping>> ParseDriveMap(const std::string& text,
                                                       std::string* error) {
  std::vector<DriveMapping> drives;
  for (const std::string& entry : SplitEntries(text)) {
    const std::string where = "entry \"" + entry + "\": ";
    std::size_t eq = entry.find('=');
    // The colon is searched for from the '=' onward, so the host root may contain colons. For
    // example, "d=CdRom:/mnt/cd" gives D, CdRom and "/mnt/cd".
    std::size_t colon = entry.find(':', eq == std::string::npos ? 0 : eq);
    if (eq == std::string::npos || colon == std::string::npos) {
      Fail(error, where + "expected LETTER=TYPE:HOSTROOT");
      return std::nullopt;
    }
    if (eq != 1 || !IsAsciiLetter(entry[0])) {
      Fail(error, where + "the drive must be one letter A-Z");
      return std::nullopt;
    }
    std::optional<DriveType> type = DriveTypeNamed(entry.substr(eq + 1, colon - eq - 1));
    if (!type) {
      Fail(error, where + "the type must be fixed, removable, remote, cdrom, ramdisk or unknown");
      return std::nullopt;
    }
    std::string root = entry.substr(colon + 1);
    if (root.empty()) {
      Fail(error, where + "the host root is empty");
      return std::nullopt;
    }
    char letter = AsciiUpper(entry[0]);
    // The letter was upper-cased, so "c" and "C" count as the same drive.
    for (const DriveMapping& d : drives) {
      if (d.letter == letter) {
        Fail(error, where + "drive " + std::string(1, letter) + " is mapped twice");
        return std::nullopt;
      }
    }
    drives.push_back(DriveMapping{letter, *type, NormalizeHostPath(root)});
  }
  return drives;
}

std::optional<std::vector<ShareMapping>> ParseShareMap(const std::string& text,
                                                       std::string* error) {
  std::vector<ShareMapping> shares;
  for (const std::string& entry : SplitEntries(text)) {
    const std::string where = "entry \"" + entry + "\": ";
    std::size_t eq = entry.find('=');
    if (eq == std::string::npos) {
      Fail(error, where + "expected \\\\SERVER\\SHARE=HOSTROOT");
      return std::nullopt;
    }
    // UTF-8 has no 0x5C inside a character, so the name splits before conversion.
    std::string name = entry.substr(0, eq);
    std::vector<std::string> parts;
    bool ok = name.size() > 2 && IsSep(name[0]) && IsSep(name[1]);
    if (ok) {
      std::string current;
      for (std::size_t i = 2; i <= name.size(); ++i) {
        if (i == name.size() || IsSep(name[i])) {
          parts.push_back(current);
          current.clear();
        } else {
          current += name[i];
        }
      }
      if (parts.size() == 3 && parts[2].empty()) parts.pop_back();  // a final backslash
      ok = parts.size() == 2 && !parts[0].empty() && !parts[1].empty();
    }
    if (!ok) {
      Fail(error, where + "the share must be \\\\SERVER\\SHARE");
      return std::nullopt;
    }
    std::optional<std::string> server = Utf8ToCp932(parts[0]);
    std::optional<std::string> shareName = Utf8ToCp932(parts[1]);
    if (!server || !shareName) {
      Fail(error, where + "the share name has a character without a CP932 form");
      return std::nullopt;
    }
    std::string root = entry.substr(eq + 1);
    if (root.empty()) {
      Fail(error, where + "the host root is empty");
      return std::nullopt;
    }
    // The name is rebuilt with backslashes, so "//srv/pub" is stored as "\\srv\pub".
    std::string share = "\\\\" + *server + "\\" + *shareName;
    for (const ShareMapping& s : shares) {
      // Duplicates are found with SameName, the same comparison ToHost uses to find a share.
      if (SameName(s.share, share)) {
        Fail(error, where + "the share is mapped twice");
        return std::nullopt;
      }
    }
    shares.push_back(ShareMapping{share, NormalizeHostPath(root)});
  }
  return shares;
}

PathMapper::PathMapper(std::vector<DriveMapping> drives, std::vector<ShareMapping> shares)
    : drives_(std::move(drives)), shares_(std::move(shares)) {
  // Roots are normalized again here, so mappings built outside the parsers are absolute too.
  for (DriveMapping& d : drives_) d.hostRoot = NormalizeHostPath(d.hostRoot);
  for (ShareMapping& s : shares_) s.hostRoot = NormalizeHostPath(s.hostRoot);
}

const DriveMapping* PathMapper::Drive(char letter) const {
  letter = AsciiUpper(letter);
  for (const DriveMapping& d : drives_) {
    if (d.letter == letter) return &d;
  }
  return nullptr;
}

// Fails on a path ResolvePath rejects, on an unmapped drive or share, and on a component that is
// not a valid name or does not convert.
std::optional<std::string> PathMapper::ToHost(const std::string& windowsPath,
                                              const std::string& cwd) const {
  std::optional<ResolvedPath> p = ResolvePath(windowsPath, cwd);
  if (!p) return std::nullopt;
  std::string root;
  if (p->letter) {
    const DriveMapping* d = Drive(p->letter);
    if (!d) return std::nullopt;
    root = d->hostRoot;
  } else {
    const ShareMapping* found = nullptr;
    for (const ShareMapping& s : shares_) {
      if (SameName(s.share, p->share)) {
        found = &s;
        break;
      }
    }
    if (!found) return std::nullopt;
    root = found->hostRoot;
  }
  // A root of "/" becomes empty, so components yield "/a" rather than "//a". A root with no
  // components gives "/".
  std::string host = root == "/" ? std::string() : root;
  for (const std::string& part : p->parts) {
    if (!IsValidName(part)) return std::nullopt;
    std::string utf8 = Cp932ToUtf8(part);
    if (utf8.find("\xEF\xBF\xBD") != std::string::npos) return std::nullopt;  // no reading
    host += "/" + utf8;
  }
  if (host.empty()) return std::string("/");
  // "C:\file\" is not the file, as on the original platform.
  if (p->trailingSeparator) host += "/";
  return host;
}

// The comparison is by components from HostComponents, so "." and ".." are applied lexically, a
// relative path is taken against the working folder, and links are not followed.
std::optional<std::string> PathMapper::ToWindows(const std::string& hostPath) const {
  if (hostPath.empty()) return std::nullopt;
  std::vector<std::string> parts = HostComponents(hostPath);
  const DriveMapping* best = nullptr;
  std::size_t bestDepth = 0;
  for (const DriveMapping& d : drives_) {
    std::vector<std::string> root = HostComponents(d.hostRoot);
    if (root.size() > parts.size() || !std::equal(root.begin(), root.end(), parts.begin())) {
      continue;
    }
    // The strict > keeps the first listed drive when two roots have the same depth. For example,
    // with C=/ and D=/mnt/cd, "/mnt/cd/x" gives D:\x and "/mnt/cd" gives "D:\".
    if (!best || root.size() > bestDepth) {
      best = &d;
      bestDepth = root.size();
    }
  }
  if (!best) return std::nullopt;
  std::string windows = std::string(1, best->letter) + ":";
  if (bestDepth == parts.size()) return windows + "\\";
  for (std::size_t i = bestDepth; i < parts.size(); ++i) {
    std::optional<std::string> name = Utf8ToCp932(parts[i]);
    // Each remaining component must have a CP932 form that is a valid name, or no Windows path is
    // given.
    if (!name || !IsValidName(*name)) return std::nullopt;
    windows += "\\" + *name;
  }
  return windows;
}

}  // namespace platform
