// What the host layer asks of the operating system outside the Env: the
// process, the environment, the user's data folder and the host's own files
// (the journal, the answer script). Host paths here are the system's own
// paths in UTF-8: Linux paths on Linux, Windows paths on Windows.
#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace platform {

long ProcessId();
// Text leaves the process as the bytes it writes: on Windows stderr does not
// turn line feeds into CR LF.
void PrepareStandardStreams();
// Stands still until the process is killed.
[[noreturn]] void WaitForever();
// The program's arguments in UTF-8, without the program's name: argv on
// Linux; on Windows the system's own command line, whatever the ANSI code
// page.
std::vector<std::string> ProgramArguments(int argc, char** argv);
// The environment variable in UTF-8; empty when it is not set.
std::string GetEnvironment(const char* name);
// `name` inside the user's data folder: $XDG_DATA_HOME/name or
// ~/.local/share/name on Linux, %APPDATA%\name on Windows.
std::string UserDataFolder(const std::string& name);
// fopen on a host path.
std::FILE* OpenHostFile(const std::string& path, const char* mode);
// The whole content of a host file; nullopt for a folder or a file that
// cannot be read.
std::optional<std::string> ReadHostFile(const std::string& path);

}  // namespace platform
