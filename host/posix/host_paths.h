// Host paths (UTF-8, '/'-separated) as the POSIX Env handles them.
#pragma once
#include <sys/stat.h>

#include <string>
#include <vector>

namespace platform {

// The components of a host path made absolute (against the process's working
// folder) and resolved lexically.
std::vector<std::string> HostComponents(const std::string& hostPath);
// The same joined again: absolute, no trailing slash (except for "/").
std::string NormalizeHostPath(const std::string& hostPath);
bool IsHostDirectory(const std::string& hostPath);
// The folder of a host path: "/" for a file at the root, "." for a bare name.
std::string HostFolderOf(const std::string& hostPath);
// The file a path finally names: symbolic links are followed, also to a
// target that does not exist yet, so that replacing writes through them.
std::string FollowLinks(std::string path);
// No write bit for anyone stands for the read-only attribute: refused for
// root as well.
bool IsReadOnlyFile(const struct stat& st);

}  // namespace platform
