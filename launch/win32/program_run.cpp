// The caller window on Windows: a real top-level window (never shown) whose
// handle goes on the command line, the program started as a process, and a
// message loop that records what the window sees until the process ends.
#include "launch/program_run.h"

#include <cstdio>
#include <cstdlib>

#include "host/cp932.h"
#include "host/win32/wide.h"

// After the launcher's headers: the system's header defines MessageBox.
#include <windows.h>

#undef MessageBox

namespace launch {

namespace {

using platform::win32::SystemMessage;
using platform::win32::WideFromCp932;

constexpr wchar_t kClassName[] = L"LedgoraLaunchCaller";

std::string LastError(const std::string& what) {
  return what + ": " + SystemMessage(::GetLastError());
}

// What the window saw, in the order it saw it.
struct Recorder {
  std::vector<CallerEvent>* events;
  const std::function<void(const CallerEvent&)>* seen;

  void Add(CallerEvent::Kind kind, std::string text, std::int64_t msg = 0, std::int64_t wparam = 0,
           std::int64_t lparam = 0) {
    CallerEvent e;
    e.kind = kind;
    e.text = std::move(text);
    e.msg = msg;
    e.wparam = wparam;
    e.lparam = lparam;
    events->push_back(e);
    (*seen)(events->back());
  }
  void Post(const MSG& m) {
    // The caller's message parameters are 32-bit signed on the system's side.
    const std::int64_t msg = m.message;
    const std::int64_t wparam = static_cast<std::int32_t>(m.wParam);
    const std::int64_t lparam = static_cast<std::int32_t>(m.lParam);
    Add(CallerEvent::Kind::Post,
        "post " + std::to_string(msg) + " " + std::to_string(wparam) + " " + std::to_string(lparam),
        msg, wparam, lparam);
  }
};

LRESULT CALLBACK CallerWindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* recorder = reinterpret_cast<Recorder*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (recorder) {
    switch (msg) {
      case WM_ENABLE:
        recorder->Add(wparam ? CallerEvent::Kind::Enable : CallerEvent::Kind::Disable,
                      wparam ? "enable 1" : "enable 0");
        return 0;
      case WM_ACTIVATE:
        // Brought to the front: the window became the active one.
        if (LOWORD(wparam) != WA_INACTIVE)
          recorder->Add(CallerEvent::Kind::Foreground, "foreground");
        break;
      default:
        break;
    }
  }
  return ::DefWindowProcW(hwnd, msg, wparam, lparam);
}

// The window, destroyed when the run is over.
class CallerWindow {
 public:
  bool Open(Recorder* recorder, std::string* error) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = CallerWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kClassName;
    if (!::RegisterClassW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      *error = LastError("cannot register the caller window's class");
      return false;
    }
    hwnd_ = ::CreateWindowExW(0, kClassName, L"ledgora-launch", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              CW_USEDEFAULT, 320, 200, nullptr, nullptr, instance, nullptr);
    if (!hwnd_) {
      *error = LastError("cannot open the caller window");
      return false;
    }
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(recorder));
    return true;
  }
  ~CallerWindow() {
    if (hwnd_) ::DestroyWindow(hwnd_);
  }
  HWND hwnd() const { return hwnd_; }

 private:
  HWND hwnd_ = nullptr;
};

// Handles what is in the queue: sent messages reach the window procedure
// inside PeekMessage, posted ones to the window are recorded as posts.
void Pump(HWND window, Recorder& recorder) {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.hwnd == window) recorder.Post(m);
    ::DispatchMessageW(&m);
  }
}

// One argument of a command line as the C runtime splits it again.
std::wstring Quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

// A name of the launcher's (CP932, as the system's ANSI calls gave it) for
// the system's wide calls.
bool Wide(const std::string& text, const std::string& what, std::wstring* wide,
          std::string* error) {
  auto w = WideFromCp932(text);
  if (!w) {
    *error = what + " is no CP932 text: " + platform::ValidUtf8(text);
    return false;
  }
  *wide = *w;
  return true;
}

std::uint64_t FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

const char kProgramSuffix[] = ".exe";
const char kPathListSeparator = ';';

std::string SelfFolder() {
  char path[MAX_PATH];
  DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return ".";
  std::string self(path, n);
  std::size_t slash = self.find_last_of("\\/");
  return slash == std::string::npos ? "." : self.substr(0, slash);
}

bool IsProgram(const std::string& path) {
  auto wide = WideFromCp932(path);
  if (!wide) return false;
  DWORD attributes = ::GetFileAttributesW(wide->c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::int64_t DefaultHandle() { return 0; }

bool HandleCanBeChosen() { return false; }

std::string ArgumentText(const std::string& argument) { return platform::Cp932ToUtf8(argument); }

std::string WindowsFormOf(const std::string& hostPath, const std::string&, std::string* error) {
  std::wstring wide;
  if (!Wide(hostPath, "the path " + hostPath, &wide, error)) return std::string();
  wchar_t full[32768];
  DWORD n = ::GetFullPathNameW(wide.c_str(), 32768, full, nullptr);
  if (n == 0 || n >= 32768) {
    *error = LastError("the path " + platform::Cp932ToUtf8(hostPath) + " has no full form");
    return std::string();
  }
  return platform::win32::Utf8FromWide(std::wstring(full, n));
}

std::string SignalText(int sig) { return "signal " + std::to_string(sig); }

void RunProgram(const LaunchRequest& r, LaunchOutcome& out,
                const std::function<void(const CallerEvent&)>& seen) {
  Recorder recorder{&out.events, &seen};
  CallerWindow window;
  if (!window.Open(&recorder, &out.error)) return;
  out.handle = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(window.hwnd()));
  out.commandLine = CallerCommandLine(out.handle, r.message, r.wparam, r.outputPath);

  // The command line reaches the program as the caller's CP932 text.
  auto commandText = platform::Utf8ToCp932(out.commandLine);
  if (!commandText) {
    out.error = "the command line has characters with no CP932 form: " + out.commandLine;
    return;
  }
  std::wstring program, arguments, journal, log;
  if (!Wide(r.program, "the program's path", &program, &out.error) ||
      !Wide(*commandText, "the command line", &arguments, &out.error))
    return;

  // A journal of the launcher's own when none is given: a temporary file.
  bool ownJournal = r.journalPath.empty();
  if (ownJournal) {
    wchar_t folder[MAX_PATH + 1];
    wchar_t file[MAX_PATH + 1];
    DWORD n = ::GetTempPathW(MAX_PATH + 1, folder);
    if (n == 0 || n > MAX_PATH || !::GetTempFileNameW(folder, L"llj", 0, file)) {
      out.error = LastError("cannot make a journal file for the run");
      return;
    }
    journal = file;
  } else if (!Wide(r.journalPath, "the journal's path", &journal, &out.error)) {
    return;
  }
  struct RemoveOwn {
    const std::wstring& path;
    bool own;
    ~RemoveOwn() {
      if (own) ::DeleteFileW(path.c_str());
    }
  } removeOwn{journal, ownJournal};
  const std::uint64_t journalStart = FileSize(journal);

  // The program inherits the launcher's environment with the run's settings.
  ::SetEnvironmentVariableW(L"STMTLINK_JOURNAL", journal.c_str());
  for (const auto& [name, value] : r.env) {
    std::wstring n, v;
    if (!Wide(name, "the variable " + name, &n, &out.error) ||
        !Wide(value, "the value of " + name, &v, &out.error))
      return;
    ::SetEnvironmentVariableW(n.c_str(), v.c_str());
  }

  STARTUPINFOW si{};
  si.cb = sizeof si;
  HANDLE logFile = INVALID_HANDLE_VALUE;
  if (!r.logPath.empty()) {
    if (!Wide(r.logPath, "the log's path", &log, &out.error)) return;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    logFile = ::CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (logFile == INVALID_HANDLE_VALUE) {
      out.error = LastError("cannot write " + platform::Cp932ToUtf8(r.logPath));
      return;
    }
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = logFile;
    si.hStdError = logFile;
  }

  if (r.onStart) r.onStart(out.commandLine, out.handle);
  std::wstring commandLine = Quoted(program) + L" " + Quoted(arguments);
  PROCESS_INFORMATION pi{};
  BOOL started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                                  logFile != INVALID_HANDLE_VALUE, 0, nullptr, nullptr, &si, &pi);
  DWORD startError = ::GetLastError();
  if (logFile != INVALID_HANDLE_VALUE) ::CloseHandle(logFile);
  if (!started) {
    out.error = "cannot run " + platform::Cp932ToUtf8(r.program) + ": " + SystemMessage(startError);
    return;
  }
  ::CloseHandle(pi.hThread);

  // Ctrl-C reaches every process of the console, the program too: nothing to
  // forward. The wait wakes for the window's messages and for the end.
  for (;;) {
    DWORD w = ::MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, INFINITE, QS_ALLINPUT);
    Pump(window.hwnd(), recorder);
    if (w == WAIT_OBJECT_0) break;
    if (w == WAIT_FAILED) {
      out.error = LastError("lost the program " + platform::Cp932ToUtf8(r.program));
      ::CloseHandle(pi.hProcess);
      return;
    }
  }
  Pump(window.hwnd(), recorder);
  DWORD code = 0;
  ::GetExitCodeProcess(pi.hProcess, &code);
  ::CloseHandle(pi.hProcess);
  out.end.status = static_cast<int>(code);
  const std::string journalName =
      ownJournal ? platform::win32::Cp932FromWide(journal).value_or(std::string()) : r.journalPath;
  out.messageBoxes = ReadMessageBoxes(journalName, journalStart);
}

}  // namespace launch
