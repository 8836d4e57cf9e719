/*
 * Parses and splits CP932 Windows-form paths. CharLength walks them character by character, so a
 * trail byte equal to a backslash, slash, dot or colon is never taken for one. ResolvePath turns a
 * path into a drive letter or share plus a list of components. To do this it resolves cwd by
 * calling itself once with an empty cwd. WindowsString renders the result. PathSkipRoot,
 * PathStripToRoot and SplitPath work on the raw text and do no resolution.
 */
#include "host/path.h"

#include <cstring>

#include "host/cp932.h"

namespace platform {

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

// Components of a CP932 Windows path between separators (\ or /, never the
// trail byte of a double-byte character); empty components are dropped.
std::vector<std::string> SplitWindows(std::string_view path) {
  // For example, "\a//b\" gives {"a", "b"}.
  std::vector<std::string> parts;
  std::string current;
  for (std::size_t i = 0; i < path.size();) {
    std::size_t n = CharLength(path, i);
    if (n == 1 && IsSep(path[i])) {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      // Appends the whole character, all n bytes of it.
      current.append(path.substr(i, n));
    }
    i += n;
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

bool EndsInSeparator(std::string_view path) {
  // A separator byte that is the trail of a double-byte character does not count.
  return !path.empty() && IsSep(path.back()) && !IsInDoubleByteChar(path, path.size() - 1);
}

// For example, {"A", "B"} plus {"..", "..", "..", "C"} gives {"C"}; the extra ".." is dropped.
void Append(ResolvedPath& p, const std::vector<std::string>& parts) {
  for (const std::string& part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      if (!p.parts.empty()) p.parts.pop_back();  // never above the root
      continue;
    }
    p.parts.push_back(part);
  }
}

bool HasDriveColon(std::string_view path) {
  // The first byte must not begin a double-byte character, or the ':' would be part of that
  // character.
  return path.size() >= 2 && path[1] == ':' && !IsLeadByte(static_cast<unsigned char>(path[0]));
}

}  // namespace

// The scan starts at 0 rather than at from, so character boundaries stay right even when from
// falls inside a character.
std::size_t FindBackslash(std::string_view path, std::size_t from) {
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t n = CharLength(path, i);
    if (i >= from && n == 1 && path[i] == '\\') return i;
    i += n;
  }
  return std::string_view::npos;
}

// Only single-byte characters are checked, and an empty name passes.
bool IsValidName(std::string_view cp932) {
  for (std::size_t i = 0; i < cp932.size();) {
    std::size_t n = CharLength(cp932, i);
    if (n == 1) {
      unsigned char c = static_cast<unsigned char>(cp932[i]);
      if (c < 0x20 || std::strchr("<>:\"|?*\\/", c) != nullptr) return false;
    }
    i += n;
  }
  return true;
}

std::optional<ResolvedPath> ResolvePath(std::string_view path, std::string_view cwd) {
  if (path.empty()) return std::nullopt;
  ResolvedPath result;
  // In a network path the first two components become the share, and they may not be "." or "..".
  // The rest is appended as components.
  if (path.size() >= 2 && IsSep(path[0]) && IsSep(path[1])) {
    std::vector<std::string> parts = SplitWindows(path.substr(2));
    if (parts.size() < 2) return std::nullopt;
    for (int i = 0; i < 2; ++i) {
      if (parts[i] == "." || parts[i] == "..") return std::nullopt;
    }
    result.share = "\\\\" + parts[0] + "\\" + parts[1];
    Append(result, std::vector<std::string>(parts.begin() + 2, parts.end()));
  } else if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':') {
    char letter = AsciiUpper(path[0]);
    std::string_view rest = path.substr(2);
    if (rest.empty() || !IsSep(rest[0])) {
      // "C:foo": against the current directory when it is on that drive,
      // else against the drive's root.
      std::optional<ResolvedPath> base = cwd.empty() ? std::nullopt : ResolvePath(cwd, "");
      if (base && base->letter == letter) result = *base;
    }
    result.letter = letter;
    result.share.clear();
    Append(result, SplitWindows(rest));
  } else {
    if (cwd.empty()) return std::nullopt;
    // cwd is resolved with an empty cwd of its own, so a relative cwd yields nullopt here.
    std::optional<ResolvedPath> base = ResolvePath(cwd, "");
    if (!base) return std::nullopt;
    result = *base;
    if (IsSep(path[0])) result.parts.clear();  // "\foo": the root of the current drive
    Append(result, SplitWindows(path));
  }
  // A root has no components, so "C:\" is never marked as a folder path.
  result.trailingSeparator = !result.parts.empty() && EndsInSeparator(path);
  return result;
}

std::string WindowsString(const ResolvedPath& p) {
  std::string s = p.letter ? std::string(1, p.letter) + ":" : p.share;
  // Only a root gets a final backslash, for example "C:\" or "\\S\H\".
  if (p.parts.empty()) return s + "\\";
  for (const std::string& part : p.parts) s += "\\" + part;
  return s;
}

// For example, "\\srv\pub\x" gives the index just after the share's backslash. "\\srv\pub" gives
// npos because the closing backslash is missing. "C:\x" gives 3, "\x" gives 1, and "C:x" gives
// npos.
std::size_t PathSkipRoot(std::string_view path) {
  if (path.empty()) return std::string_view::npos;
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    // "\\server\share\": both backslashes must be there.
    std::size_t serverEnd = FindBackslash(path, 2);
    if (serverEnd == std::string_view::npos) return std::string_view::npos;
    std::size_t shareEnd = FindBackslash(path, serverEnd + 1);
    if (shareEnd == std::string_view::npos) return std::string_view::npos;
    return shareEnd + 1;
  }
  if (HasDriveColon(path) && path.size() >= 3 && path[2] == '\\') return 3;
  if (path[0] == '\\') return 1;
  return std::string_view::npos;
}

// For example, "\\srv\pub\a" becomes "\\srv\pub" and "\\srv" stays as it is. "C:\a\b" becomes
// "C:\", "\a" becomes "\", and "a\b" returns false.
bool PathStripToRoot(std::string& path) {
  if (path.empty()) return false;
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    // The root of a network path is "\\server\share", without the backslash
    // that ends the share name; a bare "\\server" is its own root.
    std::size_t serverEnd = FindBackslash(path, 2);
    if (serverEnd == std::string::npos) return true;
    std::size_t shareEnd = FindBackslash(path, serverEnd + 1);
    if (shareEnd != std::string::npos) path.resize(shareEnd);
    return true;
  }
  if (HasDriveColon(path) && path.size() >= 3 && path[2] == '\\') {
    path.resize(3);
    return true;
  }
  if (path[0] == '\\') {
    path.resize(1);
    return true;
  }
  return false;
}

SplitPathResult SplitPath(std::string_view path) {
  SplitPathResult r;
  if (HasDriveColon(path)) {
    r.drive = std::string(path.substr(0, 2));
    path.remove_prefix(2);
  }
  std::size_t lastSep = std::string_view::npos;
  std::size_t lastDot = std::string_view::npos;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t n = CharLength(path, i);
    if (n == 1 && (path[i] == '\\' || path[i] == '/')) {
      lastSep = i;
      // A separator forgets any earlier dot, so a dot in a folder name never starts the extension.
      lastDot = std::string_view::npos;
    } else if (n == 1 && path[i] == '.') {
      lastDot = i;
    }
    i += n;
  }
  // For example, "C:\a.b\c.tar.gz" gives drive "C:", dir "\a.b\", fname "c.tar" and ext ".gz".
  std::size_t nameStart = lastSep == std::string_view::npos ? 0 : lastSep + 1;
  r.dir = std::string(path.substr(0, nameStart));
  if (lastDot == std::string_view::npos) {
    r.fname = std::string(path.substr(nameStart));
  } else {
    r.fname = std::string(path.substr(nameStart, lastDot - nameStart));
    r.ext = std::string(path.substr(lastDot));
  }
  return r;
}

}  // namespace platform
