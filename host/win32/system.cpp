/*
 * Implements the host's process and file helpers on Windows. Text enters and leaves as UTF-8 and
 * reaches the system through its wide (UTF-16) calls, using the conversions from the wide helpers,
 * so the machine's ANSI code page plays no part. The argument list, the environment and the data
 * folder come from the system itself, and host files are opened, or read whole, by their UTF-16
 * path.
 */
#include "host/system.h"

#include <windows.h>
// The shell's headers need the system's.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <shlobj.h>

#include "host/win32/wide.h"

namespace platform {

using win32::Utf8FromWide;
using win32::WideFromUtf8;

long ProcessId() { return static_cast<long>(GetCurrentProcessId()); }

void PrepareStandardStreams() {
  // Binary mode stops the C runtime from turning each line feed into CR LF on these two streams.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

void WaitForever() {
  for (;;) Sleep(INFINITE);
}

// argc and argv are ignored. CommandLineToArgvW splits the wide command line, and index 0, the
// program's name, is skipped. If the split fails, the list is empty.
std::vector<std::string> ProgramArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
  LocalFree(wide);
  return arguments;
}

std::string GetEnvironment(const char* name) {
  std::wstring wideName = WideFromUtf8(name).value_or(L"");
  // With no buffer, the call returns the size needed including the terminator, and 0 when the
  // variable is not set. The second call returns the length without it, so for "abc" the results
  // are 4, then 3, and resize drops the spare slot.
  DWORD n = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (n == 0) return std::string();
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(wideName.c_str(), value.data(), n);
  value.resize(n);
  return Utf8FromWide(value);
}

std::string UserDataFolder(const std::string& name) {
  wchar_t folder[MAX_PATH] = {};
  std::string base;
  // The shell's folder is preferred and %APPDATA% is the fallback. Trailing separators are
  // stripped so that exactly one backslash joins the name.
  if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) == S_OK)
    base = Utf8FromWide(folder);
  else
    base = GetEnvironment("APPDATA");
  while (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
  return base + "\\" + name;
}

std::FILE* OpenHostFile(const std::string& path, const char* mode) {
  auto widePath = WideFromUtf8(path);
  auto wideMode = WideFromUtf8(mode);
  // A path or mode that is not valid UTF-8 opens nothing.
  if (!widePath || !wideMode) return nullptr;
  return _wfopen(widePath->c_str(), wideMode->c_str());
}

std::optional<std::string> ReadHostFile(const std::string& path) {
  auto widePath = WideFromUtf8(path);
  if (!widePath) return std::nullopt;
  // Sharing both read and write lets a file that another process holds open for writing still be
  // read.
  HANDLE h = CreateFileW(widePath->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string content;
  char buffer[8192];
  bool ok = true;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(h, buffer, sizeof buffer, &got, nullptr)) {
      ok = false;
      break;
    }
    // A successful read of zero bytes marks the end of the file.
    if (got == 0) break;
    content.append(buffer, got);
  }
  CloseHandle(h);
  if (!ok) return std::nullopt;
  return content;
}

}  // namespace platform
