/*
 * POSIX versions of process-level helpers: process id, argument list, environment lookup, a
 * per-user data folder, and opening or reading host files. The standard streams need no
 * preparation on this host.
 */
#include "host/system.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform {

long ProcessId() { return static_cast<long>(getpid()); }

void PrepareStandardStreams() {}

void WaitForever() {
  // pause returns after every handled signal, so the loop goes back to waiting.
  for (;;) ::pause();
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  // argv[0], the program name, is skipped.
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

std::string GetEnvironment(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string UserDataFolder(const std::string& name) {
  auto trimmed = [](std::string dir) {
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    return dir;
  };
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // XDG_DATA_HOME is used only when it is absolute. Otherwise HOME is used, then the password
  // entry; for example, HOME "/home/u/" and name "app" give "/home/u/.local/share/app".
  if (xdg && xdg[0] == '/') return trimmed(xdg) + "/" + name;
  std::string home;
  if (const char* h = std::getenv("HOME"); h && h[0]) {
    home = h;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  }
  // If no home is found, the result is "/.local/share/" plus the name.
  return trimmed(home) + "/.local/share/" + name;
}

std::FILE* OpenHostFile(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

std::optional<std::string> ReadHostFile(const std::string& path) {
  // A folder opens as a stream on the host but holds no content.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  // Only a read error fails here; an empty file yields an empty string.
  if (in.bad()) return std::nullopt;
  return ss.str();
}

}  // namespace platform
