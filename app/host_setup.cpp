/*
 * Builds the run's host from environment variables. MakeEnv makes the system Env and sets the
 * engine database path: the program folder on both systems, and on POSIX also the drive and share
 * maps and the temporary folder. ApplyFaults may then wrap that Env in a fault-injecting one and
 * hook every host operation. Init goes on to add the journal, window system, answer-script driver
 * and CP932 command line, and StartFrontEnd picks the window module or the script front end. host_
 * is a raw pointer to the system Env, whose owner is env or hostEnv, and LoadWindows captures it
 * in path-conversion lambdas.
 */
#include "app/host_setup.h"

#include <cstdio>
#include <cstdlib>

#include "host/cp932.h"
#include "host/fault_env.h"
#include "host/system.h"
#include "res/edition.h"
#include "ui/script_frontend.h"
#ifdef _WIN32
#include "host/win32/win32_env.h"
#include "host/win32/win32_windows.h"
#else
#include <sys/stat.h>
#include <unistd.h>

#include "host/posix/posix_env.h"
#include "host/posix/socket_windows.h"
#include "ui/gui_module.h"
#endif

namespace {

// Callers treat an empty result as unset and put their own default in its place.
std::string Getenv(const char* name) { return platform::GetEnvironment(name); }

#ifndef _WIN32
// readlink does not add a terminating NUL, so the string is built from its returned length n. When
// readlink fails (n is -1) or gives 0 bytes, argv[0] is used as given, or an empty path when argc
// was 0.
std::string ExecutablePath(const char* argv0) {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) return std::string(buf, static_cast<std::size_t>(n));
  return argv0 ? argv0 : "";
}

// "/opt/app/run" gives "/opt/app", and "/run" gives "/" so the root is kept. A name with no slash,
// such as "run", gives "." for the current folder.
std::string FolderOf(const std::string& path) {
  std::size_t cut = path.rfind('/');
  if (cut == std::string::npos) return ".";
  if (cut == 0) return "/";
  return path.substr(0, cut);
}

// "/opt/app/run" gives "run" and a path with no slash comes back whole; a trailing slash gives an
// empty name.
std::string BaseName(const std::string& path) {
  std::size_t cut = path.rfind('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}
#endif

}  // namespace

namespace {

// Host operations seen so far, for op=N and count.
unsigned long gOperations = 0;

// Registered with atexit only for "count", so the total appears only at a normal exit; a run held
// by a pause and then killed prints nothing.
void ReportOperationCount() {
  std::fprintf(stderr, "STMTLINK_FAULTS: %lu host operations\n", gOperations);
}

// Fewer than 10 digits keep the value at most 999,999,999, so stoul cannot throw even where
// unsigned long is 32 bits. An empty value is refused too.
bool AllDigits(const std::string& text) {
  return !text.empty() && text.size() < 10 &&
         text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

// A testing aid: STMTLINK_FAULTS makes chosen host operations fail, e.g.
// "write-after=2000;mkdir=out;replace;alloc=AccountSum@3;open-write=report",
// "op=17" (the 17th host operation fails), "count" (the number of host
// operations on stderr at exit), "pause=17" (the run stands still before
// its 17th host operation, to be killed there), "pause-before-rename".
bool HostSetup::ApplyFaults(const std::string& faults, platform::SystemEnv& host,
                            std::string* error) {
  // The system Env moves to hostEnv so it stays alive beneath the FaultEnv built over it; env
  // takes the wrapper once every item was accepted.
  hostEnv = std::move(env);
  unsigned long failOp = 0, pauseOp = 0;
  bool count = false, pause = false;
  auto fault = std::make_unique<platform::FaultEnv>(*hostEnv);
  std::size_t start = 0;
  // Items are split on ';'. Empty items, from ";;" or a trailing ';', are skipped, and the break
  // at the bottom ends the loop after the last item.
  while (start <= faults.size()) {
    std::size_t end = faults.find(';', start);
    if (end == std::string::npos) end = faults.size();
    std::string item = faults.substr(start, end - start);
    start = end + 1;
    if (item.empty()) continue;
    std::size_t eq = item.find('=');
    std::string name = item.substr(0, eq);
    std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
    // A value with no CP932 form makes open-write and mkdir fall through to the unknown-fault
    // branch.
    auto cp932 = platform::Utf8ToCp932(value);
    if (name == "write-after" && !value.empty() &&
        value.find_first_not_of("0123456789") == std::string::npos) {
      fault->FailWritesAfterBytes(std::stoull(value));
    } else if (name == "open-write" && cp932) {
      fault->FailOpenForWrite(*cp932);
    } else if (name == "mkdir" && cp932) {
      fault->FailCreateDirectory(*cp932);
    } else if (name == "replace" && value.empty()) {
      fault->FailReplace();
    } else if (name == "op" && AllDigits(value) && std::stoul(value) > 0) {
      failOp = std::stoul(value);
    } else if (name == "pause" && AllDigits(value) && std::stoul(value) > 0) {
      pauseOp = std::stoul(value);
    } else if (name == "count" && eq == std::string::npos) {
      count = true;
    } else if (name == "pause-before-rename" && eq == std::string::npos) {
      pause = true;
    } else if (name == "alloc" && !value.empty()) {
      // "AccountSum@3" gives what = "AccountSum" and nth = 3. Without '@' nth stays 1, and
      // substr(0, npos) takes the whole value as the name.
      std::size_t at = value.find('@');
      int nth = 1;
      if (at != std::string::npos) {
        std::string n = value.substr(at + 1);
        if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos) {
          *error = "STMTLINK_FAULTS: bad count in \"" + item + "\"";
          return false;
        }
        nth = std::stoi(n);
      }
      std::string what = value.substr(0, at);
      // A fault for a name the system never asks about would never fire.
      std::optional<platform::Allocation> allocation = platform::AllocationNamed(what);
      if (!allocation) {
        *error = "STMTLINK_FAULTS: no allocation is named \"" + what + "\"";
        return false;
      }
      fault->FailAllocation(*allocation, nth);
    } else {
      *error = "STMTLINK_FAULTS: unknown fault \"" + item + "\"";
      return false;
    }
    if (end == faults.size()) break;
  }
  // The hook is installed only for the operation-numbered choices; the path, write and allocation
  // faults live in the FaultEnv alone.
  if (failOp != 0 || pauseOp != 0 || count || pause) {
    if (count) std::atexit(ReportOperationCount);
    // Operations are numbered from 1: the first call makes gOperations 1, so op=17 fails exactly
    // the 17th operation. The pause test comes first, so pause=N with op=N stands still rather
    // than failing. Returning true lets the operation go ahead.
    host.SetOperationHook([failOp, pauseOp, pause](std::string_view op, const std::string& path) {
      ++gOperations;
      if ((pause && op == "rename") || gOperations == pauseOp) {
        // Stands still (e.g. with the new content flushed and not yet in
        // place) for a test that kills the run there.
        std::fprintf(stderr, "STMTLINK_FAULTS: paused before host operation %lu: %.*s %s\n",
                     gOperations, static_cast<int>(op.size()), op.data(), path.c_str());
        // Flushed so the line is out before WaitForever blocks the process for good.
        std::fflush(stderr);
        platform::WaitForever();
      }
      if (gOperations != failOp) return true;
      std::fprintf(stderr, "STMTLINK_FAULTS: host operation %lu fails: %.*s %s\n", gOperations,
                   static_cast<int>(op.size()), op.data(), path.c_str());
      return false;
    });
  }
  env = std::move(fault);
  return true;
}

#ifdef _WIN32
// Paths are the system's own: STMTLINK_PROGRAM_DIR and STMTLINK_ENGINE_DB
// hold Windows paths, and no drive or share map is read.
bool HostSetup::MakeEnv(const char*, std::string* error) {
  // Scanning with CharLength steps over whole CP932 characters, so a trail byte equal to '\\'
  // inside a double-byte character is never taken for a separator.
  const std::string exe = platform::Win32Env::SystemProgramPath();
  std::size_t cut = std::string::npos;  // the last separator
  for (std::size_t i = 0; i < exe.size(); i += platform::CharLength(exe, i))
    if (exe[i] == '\\' || exe[i] == '/') cut = i;
  if (cut == std::string::npos) {
    *error = "the program's own path has no CP932 form";
    return false;
  }
  std::string programDir = exe.substr(0, cut);  // CP932
  const std::string programDirText = Getenv("STMTLINK_PROGRAM_DIR");
  if (!programDirText.empty()) {
    auto converted = platform::Win32Env(exe).WindowsFormOf(programDirText);
    if (!converted) {
      *error = "STMTLINK_PROGRAM_DIR: a character has no CP932 form: " + programDirText;
      return false;
    }
    programDir = *converted;
    // Trailing separators are dropped but a drive root keeps its own: "D:\ledger\" becomes
    // "D:\ledger", while "C:\" stays as it is.
    while (programDir.size() > 3 &&
           (platform::EndsInBackslash(programDir) || programDir.back() == '/'))
      programDir.pop_back();
  }
  // exe.substr(cut) keeps the separator, so the module name becomes programDir plus "\name.exe"
  // and an override folder takes the program's own file name.
  auto winEnv = std::make_unique<platform::Win32Env>(programDir + exe.substr(cut));
  // The program folder holds ZeimarkDef.ini and SUPPORT.INF; a folder that
  // is not there would send the compatibility check to the wrong place.
  if (!winEnv->IsDirectory(programDir)) {
    *error = "STMTLINK_PROGRAM_DIR: no such folder: " + programDirText;
    return false;
  }
  exeDir_ = winEnv->HostPathOf(programDir).value_or(std::string());
  engineDbPath = Getenv("STMTLINK_ENGINE_DB");
  if (engineDbPath.empty())
    engineDbPath = exeDir_ + (platform::EndsInBackslash(programDir) ? "" : "\\") + "ledgora.db";
  host_ = winEnv.get();
  env = std::move(winEnv);
  return true;
}
#else
bool HostSetup::MakeEnv(const char* argv0, std::string* error) {
  std::string exe = ExecutablePath(argv0);
  std::string exeDir = FolderOf(exe);
  std::string programDir = Getenv("STMTLINK_PROGRAM_DIR");
  // Trailing slashes are dropped but "/" itself is kept.
  if (programDir.empty()) programDir = exeDir;
  while (programDir.size() > 1 && programDir.back() == '/') programDir.pop_back();

  // The program folder holds ZeimarkDef.ini and SUPPORT.INF; a folder that
  // is not there would send the compatibility check to the wrong place.
  struct stat st {};
  // stat follows symbolic links, so a link to a folder is accepted.
  if (stat(programDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = "STMTLINK_PROGRAM_DIR: no such folder: " + programDir;
    return false;
  }

  engineDbPath = Getenv("STMTLINK_ENGINE_DB");
  if (engineDbPath.empty()) engineDbPath = programDir + "/ledgora.db";

  std::string drivesText = Getenv("STMTLINK_DRIVES");
  if (drivesText.empty()) drivesText = "C=fixed:/";
  std::string mapError;
  auto drives = platform::ParseDriveMap(drivesText, &mapError);
  if (!drives) {
    *error = "STMTLINK_DRIVES: " + mapError;
    return false;
  }
  std::vector<platform::ShareMapping> sharesList;
  std::string sharesText = Getenv("STMTLINK_SHARES");
  if (!sharesText.empty()) {
    auto shares = platform::ParseShareMap(sharesText, &mapError);
    if (!shares) {
      *error = "STMTLINK_SHARES: " + mapError;
      return false;
    }
    sharesList = *shares;
  }
  std::string tmp = Getenv("TMPDIR");
  if (tmp.empty()) tmp = "/tmp";
  // The module path is programDir joined with the real file's name, so an override folder stands
  // in as the program's location.
  auto hostEnv = std::make_unique<platform::PosixEnv>(platform::PathMapper(*drives, sharesList),
                                                      programDir + "/" + BaseName(exe), tmp);
  if (hostEnv->GetModuleFileName().empty()) {
    *error = "the program folder " + programDir + " is on no drive of STMTLINK_DRIVES";
    return false;
  }
  // exeDir_ is the real binary's folder, not programDir, so LoadWindows looks for the window
  // module beside the actual file.
  exeDir_ = exeDir;
  host_ = hostEnv.get();
  env = std::move(hostEnv);
  return true;
}
#endif

// The journal comes first so that it exists for recording even when a later step refuses. MakeEnv
// must run before ApplyFaults, which hooks host_.
bool HostSetup::Init(int argc, char** argv, std::string* error) {
  platform::PrepareStandardStreams();
  std::string journalPath = Getenv("STMTLINK_JOURNAL");
  journal = journalPath.empty()
                ? std::make_unique<platform::Journal>()
                : std::make_unique<platform::Journal>(journalPath, CurrentEdition().programName);

  // With argc 0 there is no argv[0], and ExecutablePath gets null.
  if (!MakeEnv(argc > 0 ? argv[0] : nullptr, error)) return false;
  std::string faults = Getenv("STMTLINK_FAULTS");
  if (!faults.empty() && !ApplyFaults(faults, *host_, error)) return false;

#ifdef _WIN32
  windows = std::make_unique<platform::Win32WindowSystem>(*journal);
#else
  windows = std::make_unique<platform::SocketWindowSystem>(Getenv("STMTLINK_WINDOWS"), *journal);
#endif

  std::string uiMode = Getenv("STMTLINK_UI");
  if (uiMode.empty()) uiMode = "auto";
  // The mode is checked here, before the script file is read, so a bad STMTLINK_UI fails first.
  if (uiMode != "auto" && uiMode != "script" && uiMode != "gui") {
    *error = "STMTLINK_UI: unknown front end \"" + uiMode + "\" (script, gui or auto)";
    return false;
  }
  std::vector<platform::ScriptAction> actions;
  std::string scriptPath = Getenv("STMTLINK_UI_SCRIPT");
  if (!scriptPath.empty()) {
    // A folder holds no script: refused as a missing file is.
    std::optional<std::string> text = platform::ReadHostFile(scriptPath);
    if (!text) {
      *error = "STMTLINK_UI_SCRIPT: cannot read " + scriptPath;
      return false;
    }
    std::string scriptError;
    auto parsed = platform::ParseScript(*text, &scriptError);
    if (!parsed) {
      *error = "answer script " + scriptPath + ": " + scriptError;
      return false;
    }
    actions = std::move(*parsed);
  }
  // A driver is made even with no script, holding no actions, so the script front end and
  // FrontEndStuck always have one after Init.
  script = std::make_unique<platform::ScriptDriver>(std::move(actions), stderr);
  uiMode_ = uiMode;
  scripted_ = !scriptPath.empty();

  std::string joined;
  const std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
  // Arguments are joined with single blanks, so "a b" and "c" become "a b c" and any quoting is
  // lost.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += arguments[i];
  }
  auto cp932 = platform::Utf8ToCp932(joined);
  if (!cp932) {
    *error = platform::ValidUtf8(joined) == joined
                 ? "command line: a character has no CP932 form: " + joined
                 : "command line: not UTF-8 text: " + joined;
    return false;
  }
  commandLine = *cp932;
  return true;
}

bool HostSetup::StartFrontEnd(std::string* error) {
  // A display is assumed when either variable is non-empty.
  const bool display = !Getenv("DISPLAY").empty() || !Getenv("WAYLAND_DISPLAY").empty();
  if (uiMode_ == "gui" || (uiMode_ == "auto" && display)) {
    std::string guiError;
    ui = LoadWindows(exeDir_, scripted_, &guiError);
    // In auto mode a window module that cannot start is passed over silently and its message
    // dropped; only an explicit gui choice turns it into a failure.
    if (!ui && uiMode_ == "gui") {
      *error = "STMTLINK_UI=gui: " + guiError;
      return false;
    }
  }
  if (!ui) ui = std::make_unique<platform::ScriptFrontEnd>(*script, *journal, stderr);
  return true;
}

// Dereferences all four owners, so it is valid only after Init and StartFrontEnd both succeeded.
platform::Host HostSetup::AsHost() const { return platform::Host{*env, *windows, *ui, *journal}; }

// False before Init, when no driver exists yet.
bool HostSetup::FrontEndStuck() const { return script && script->Stuck(); }

void HostSetup::FinishRun() {
  if (script) script->WarnUnused();
}

#ifdef _WIN32
// The dialogs from the program's resources come with the native front end.
std::unique_ptr<platform::FrontEnd> HostSetup::LoadWindows(const std::string&, bool,
                                                           std::string* error) {
  *error = "this build has no windows yet; STMTLINK_UI=script runs headless";
  // Always null: auto then falls back to the script front end, and gui fails with this message.
  return nullptr;
}
#else
// The window module sits beside the program's real file, or where
// STMTLINK_GUI_MODULE says.
std::unique_ptr<platform::FrontEnd> HostSetup::LoadWindows(const std::string& exeDir, bool scripted,
                                                           std::string* error) {
  std::string path = Getenv("STMTLINK_GUI_MODULE");
  if (path.empty()) path = exeDir + "/stmtlink-gui.so";
  platform::GuiArgs args;
  args.journal = journal.get();
  // The windows are driven by the answer script only when STMTLINK_UI_SCRIPT named one.
  args.script = scripted ? script.get() : nullptr;
  args.echo = stderr;
  platform::PosixEnv* mapped = host_;
  // Both lambdas capture the raw host_ pointer, so the system Env must outlive the front end that
  // holds them.
  args.toHost = [mapped](const std::string& windowsPath) { return mapped->ToHost(windowsPath); };
  args.toWindows = [mapped](const std::string& hostPath) {
    return mapped->WindowsFormOf(hostPath);
  };
  return platform::LoadGuiFrontEnd(path, args, error);
}
#endif
