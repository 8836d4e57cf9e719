// The drive map and share map: which host folder a Windows-form CP932 path
// stands for, and back. Paths only; no file is touched but to find the
// process's working folder.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "host/env.h"

namespace platform {

struct DriveMapping {
  char letter;  // upper case
  DriveType type;
  std::string hostRoot;  // UTF-8 host folder
};

struct ShareMapping {
  std::string share;  // CP932 "\\SERVER\SHARE", compared without regard to ASCII case
  std::string hostRoot;
};

// "C=fixed:/;D=cdrom:/mnt/cd"; nullopt and a message on a malformed map.
std::optional<std::vector<DriveMapping>> ParseDriveMap(const std::string& text, std::string* error);
// "\\SRV\SHARE=/srv/share;..." (UTF-8 text, converted to CP932 for matching).
std::optional<std::vector<ShareMapping>> ParseShareMap(const std::string& text, std::string* error);

class PathMapper {
 public:
  PathMapper(std::vector<DriveMapping> drives, std::vector<ShareMapping> shares);
  // Host path for a Windows path (relative paths against cwd); nullopt when
  // the path cannot be mapped. `.` and `..` never climb above the root.
  std::optional<std::string> ToHost(const std::string& windowsPath, const std::string& cwd) const;
  // Windows form of a host path: the drive with the longest host root that
  // contains it; nullopt when none does.
  std::optional<std::string> ToWindows(const std::string& hostPath) const;
  const DriveMapping* Drive(char letter) const;

 private:
  std::vector<DriveMapping> drives_;
  std::vector<ShareMapping> shares_;
};

}  // namespace platform
