/*
 * Lexical helpers for host paths. HostComponents makes a path absolute with getcwd and splits it,
 * and NormalizeHostPath rebuilds it as "/a/b". The rest wrap stat, lstat and readlink.
 */
#include "host/posix/host_paths.h"

#include <unistd.h>

namespace platform {

std::vector<std::string> HostComponents(const std::string& hostPath) {
  std::string path = hostPath;
  if (path.empty() || path[0] != '/') {
    char buf[4096];
    // If getcwd fails, a relative path is split as it stands.
    if (::getcwd(buf, sizeof buf) != nullptr) path = std::string(buf) + "/" + path;
  }
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(i, end - i);
    // For example, "a/../b/./c" with working folder "/home/u" gives {home, u, b, c}. A ".." at the
    // top is dropped.
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = end + 1;
  }
  return parts;
}

std::string NormalizeHostPath(const std::string& hostPath) {
  std::vector<std::string> parts = HostComponents(hostPath);
  if (parts.empty()) return "/";
  std::string s;
  for (const std::string& part : parts) s += "/" + part;
  return s;
}

bool IsHostDirectory(const std::string& hostPath) {
  struct stat st;
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string HostFolderOf(const std::string& hostPath) {
  // For example, "/a/b" gives "/a", "/a" gives "/" and "a" gives ".".
  std::size_t cut = hostPath.rfind('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? std::string("/") : hostPath.substr(0, cut);
}

std::string FollowLinks(std::string path) {
  // At most 40 hops are followed. On an lstat failure, a non-link or an unreadable target, the
  // current path is returned.
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char buf[4096];
    ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return path;
    std::string link(buf, static_cast<std::size_t>(n));
    // A relative target is taken from the folder holding the link.
    path = link[0] == '/' ? link : HostFolderOf(path) + "/" + link;
  }
  return path;
}

bool IsReadOnlyFile(const struct stat& st) {
  // Read-only means no write bit for owner, group or others; a folder never counts.
  return !S_ISDIR(st.st_mode) && (st.st_mode & 0222) == 0;
}

}  // namespace platform
