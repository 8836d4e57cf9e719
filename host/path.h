// The shell's path functions and the C runtime's path splitting on CP932
// Windows-form paths, byte by byte and double-byte aware.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The index of the first backslash at or after `from` that is not the trail
// byte of a double-byte character, or npos.
std::size_t FindBackslash(std::string_view path, std::size_t from = 0);

// A name the original platform accepts as one file or folder name: no
// control byte and none of < > : " | ? * \ / outside double-byte characters.
bool IsValidName(std::string_view cp932);

// An absolute Windows path after lexical resolution.
struct ResolvedPath {
  char letter = 0;    // the drive, upper case; 0 for a network path
  std::string share;  // "\\SERVER\SHARE" as written, for a network path
  std::vector<std::string> parts;
  bool trailingSeparator = false;  // "C:\a\": a folder is meant, not a file
};

// The one lexical resolution of a Windows path, as GetFullPathNameA does it:
// \ and / separate (never a trail byte), empty components, "." and ".." go
// ("..", never above the root), a relative path goes from `cwd` (an absolute
// path, or empty for none), "\x" from the root of cwd's drive, "C:x" from cwd
// when it is on C: and from C:\ otherwise. nullopt for an empty path, a
// relative one without cwd, or a network path without server and share.
std::optional<ResolvedPath> ResolvePath(std::string_view path, std::string_view cwd);
// "C:\A\B", "\\SRV\SHARE\A", or a root with its backslash.
std::string WindowsString(const ResolvedPath& p);

// PathSkipRootA: the index of the first byte after the root ("C:\", "\\server\share\",
// "\"), or npos when the path has no root.
std::size_t PathSkipRoot(std::string_view path);

// PathStripToRootA: the path cut to its root; false when it has none (the
// path is then unchanged).
bool PathStripToRoot(std::string& path);

// _splitpath: drive ("C:"), directory (up to and including the last \ or /),
// file name and extension (from the last dot of the last component).
struct SplitPathResult {
  std::string drive;
  std::string dir;
  std::string fname;
  std::string ext;
};
SplitPathResult SplitPath(std::string_view path);

}  // namespace platform
