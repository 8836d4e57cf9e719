// ledgora-launch: plays the accounting product that starts an edition. It
// opens a caller window, starts the edition with the caller's command line,
// reports what the window saw and checks the caller protocol; with --each it
// runs the edition once per data set of the engine database.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/cp932.h"
#include "launch/engine_store.h"
#include "launch/file_names.h"
#include "launch/launcher.h"
#include "launch/program_run.h"
#include "launch/report_table.h"

namespace fs = std::filesystem;
using namespace launch;

namespace {

const char kHelp[] =
    "Usage: ledgora-launch [OPTION]...\n"
    "       ledgora-launch --each FOLDER [OPTION]...\n"
    "Plays the accounting product that starts an edition: opens a caller window,\n"
    "starts the edition with the command line HANDLE,MESSAGE,WPARAM[,PATH] for the\n"
    "selected company, reports what the window saw and checks the caller protocol.\n"
    "\n"
    "  -e, --edition NAME   birch, cedar or maple (default birch)\n"
    "      --program PATH   run this program instead of an edition\n"
    "  -d, --db PATH        the engine database (STMTLINK_ENGINE_DB; default\n"
    "                       ledgora.db in the edition's program folder)\n"
    "      --drives MAP     the drive map (STMTLINK_DRIVES)\n"
    "  -o, --output PATH    the document the caller fixes: a Windows path, or a host\n"
    "                       path mapped through the drive map (default: none, the\n"
    "                       user chooses it in the conditions dialog)\n"
    "  -c, --company ID     select the data set with this data ID for the run\n"
    "  -s, --script FILE    answer script (STMTLINK_UI_SCRIPT)\n"
    "      --ui MODE        script, gui or auto (STMTLINK_UI)\n"
    "      --journal FILE   append the run's journal to FILE (STMTLINK_JOURNAL)\n"
    "      --handle N       the caller window's handle (default: the launcher's\n"
    "                       process ID; on Windows the window's own, not chosen)\n"
    "      --message N      the message number posted at the end (default 1025)\n"
    "      --wparam N       the wParam posted at the end (default 3)\n"
    "      --each FOLDER    run once per data set of the database, selecting each in\n"
    "                       turn; each document is FOLDER/DATA-ID.xml and the\n"
    "                       program's messages go to FOLDER/DATA-ID.log\n"
    "  -h, --help           show this help and exit\n"
    "  -V, --version        show the version and exit\n"
    "\n"
    "Every other setting passes through the environment to the edition.\n"
    "\n"
    "Exit status of one run: 0, 1 or 2, the RunResult posted (document written,\n"
    "stopped without an error, stopped on an error); 3 the engine refused the\n"
    "connection; 4 the program stopped before it took the command line. A broken\n"
    "caller protocol: 10 no post, 11 more than one post, 12 the window was never\n"
    "re-enabled before the post, 13 a wrong message number, 14 a wrong wParam,\n"
    "15 the window not disabled for the whole run, 16 the program was killed by a\n"
    "signal, 17 a RunResult that is not 0 to 2 or differs from the exit status,\n"
    "18 a call the caller does not know. 64 bad options, 70 the launcher could not\n"
    "do its part (no program, no database, the selection not restored).\n"
    "With --each: 0 when every data set's document was written, 1 otherwise\n"
    "(70 as above).\n";

struct Options {
  std::string edition = "birch";
  std::string program;
  std::string db;
  std::string drives;
  std::string output;
  std::string company;
  std::string script;
  std::string ui;
  std::string journal;
  std::string each;
  // Taken when Options is built, so each run uses the platform's default handle unless --handle
  // replaces it.
  std::int64_t handle = DefaultHandle();
  std::uint32_t message = 1025;
  std::int64_t wparam = 3;
};

[[noreturn]] void UsageError(const std::string& why) {
  std::fprintf(stderr, "ledgora-launch: %s\nTry 'ledgora-launch --help'.\n", why.c_str());
  std::exit(kUsage);
}

[[noreturn]] void SetupError(const std::string& why) {
  std::fprintf(stderr, "ledgora-launch: %s\n", why.c_str());
  std::exit(kSetupFailed);
}

// Exits with kUsage unless `text` is all decimal digits, with an optional sign, and within min to
// max. Example: "--message 3000000000" exceeds max and exits 64. "12x" stops at 'x' and fails.
std::int64_t Number(const std::string& option, const std::string& text, std::int64_t min,
                    std::int64_t max) {
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno == ERANGE || v < min || v > max)
    UsageError(option + " needs a whole number from " + std::to_string(min) + " to " +
               std::to_string(max) + ", not \"" + text + "\"");
  return v;
}

// Options are read left to right. A later copy of an option overwrites an earlier one. Help and
// version exit as soon as they are reached.
Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::string value;
    bool inlineValue = false;
    // Only long options accept "--name=value", split at the first '='. "-o=x" is not split and
    // ends up as an unknown option.
    if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
      value = a.substr(a.find('=') + 1);
      a = a.substr(0, a.find('='));
      inlineValue = true;
    }
    // Consumes the next argument unless the value was inline. A missing value exits with kUsage.
    auto next = [&]() -> std::string {
      if (inlineValue) return value;
      if (i + 1 >= argc) UsageError(a + " needs a value");
      return argv[++i];
    };
    // Exits with status 0 before any later argument is checked.
    if (a == "-h" || a == "--help") {
      std::fputs(kHelp, stdout);
      std::exit(0);
    } else if (a == "-V" || a == "--version") {
      std::printf("ledgora-launch (stmtlink) %s\n", STMTLINK_VERSION);
      std::exit(0);
    } else if (a == "-e" || a == "--edition") {
      o.edition = next();
      if (o.edition != "birch" && o.edition != "cedar" && o.edition != "maple")
        UsageError("unknown edition \"" + o.edition + "\" (birch, cedar or maple)");
    } else if (a == "--program") {
      o.program = next();
    } else if (a == "-d" || a == "--db") {
      o.db = next();
    } else if (a == "--drives") {
      o.drives = next();
    } else if (a == "-o" || a == "--output") {
      o.output = next();
    } else if (a == "-c" || a == "--company") {
      o.company = next();
    } else if (a == "-s" || a == "--script") {
      o.script = next();
    } else if (a == "--ui") {
      o.ui = next();
    } else if (a == "--journal") {
      o.journal = next();
    } else if (a == "--each") {
      o.each = next();
    } else if (a == "--handle") {
      // A handle is the caller's long; 0 would be no window at all.
      o.handle = Number(a, next(), 1, 2147483647);
      // The number is checked first, so a bad value reports its range even where no handle can be
      // chosen.
      if (!HandleCanBeChosen())
        UsageError("--handle: the caller window is a real window; its handle is the system's");
    } else if (a == "--message") {
      // The program reads the number as a 32-bit long: a larger one could not
      // come back as it was sent.
      o.message = static_cast<std::uint32_t>(Number(a, next(), 0, 2147483647));
    } else if (a == "--wparam") {
      // Any 32-bit signed value is accepted here. Only its low 16 bits are compared with the post,
      // via StoredWParam.
      o.wparam = Number(a, next(), -2147483647LL - 1, 2147483647);
    } else {
      UsageError("unknown option \"" + a + "\"");
    }
  }
  // These conflicts are checked after every option has been read, so their order on the command
  // line does not matter.
  if (!o.each.empty() && !o.output.empty())
    UsageError("--each names the documents itself; leave out --output");
  if (!o.each.empty() && !o.company.empty())
    UsageError("--each runs every data set; leave out --company");
  return o;
}

std::string Getenv(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The edition's program: beside the launcher (the build folder), in the
// installed program folders, or on the PATH.
std::string FindEdition(const std::string& edition) {
  // The folder beside the launcher comes first, then the installed layout under
  // ../lib/stmtlink/EDITION/. The first executable candidate wins.
  const std::string name = "stmtlink-" + edition + kProgramSuffix;
  const fs::path self = SelfFolder();
  for (const fs::path& p : {self / name, self / ".." / "lib" / "stmtlink" / edition / name})
    if (IsProgram(p.string())) return p.lexically_normal().string();
  std::string path = Getenv("PATH");
  // `start <= size` lets the last entry be read. Once end reaches the end of the string, start
  // becomes size + 1 and the loop stops.
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find(kPathListSeparator, start);
    if (end == std::string::npos) end = path.size();
    fs::path p = fs::path(path.substr(start, end - start)) / name;
    // Empty entries, as in "a::b" or a trailing separator, are skipped. The current folder is not
    // searched.
    if (end > start && IsProgram(p.string())) return p.string();
    start = end + 1;
  }
  // SetupError never returns, so the function needs no return after it.
  SetupError("cannot find the program " + name + " (give it with --program)");
}

// The engine database the edition will open.
std::string DatabasePath(const Options& o, const std::string& program) {
  // Precedence is --db, then STMTLINK_ENGINE_DB, then STMTLINK_PROGRAM_DIR, then the folder of the
  // program's resolved path.
  if (!o.db.empty()) return o.db;
  std::string env = Getenv("STMTLINK_ENGINE_DB");
  if (!env.empty()) return env;
  std::string folder = Getenv("STMTLINK_PROGRAM_DIR");
  if (folder.empty()) {
    std::error_code ec;
    folder = fs::canonical(program, ec).parent_path().string();
  }
  return folder + "/ledgora.db";
}

// "C:\x" and "c:/x" count as Windows paths, and so does "\\server\share". "C:x" and "/tmp/x" do
// not.
bool IsWindowsPath(const std::string& p) {
  return (p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' &&
          (p[2] == '\\' || p[2] == '/')) ||
         p.rfind("\\\\", 0) == 0;
}

// A host path in the Windows form the edition will see (UTF-8).
std::string WindowsFormOf(const std::string& hostPath, const std::string& drivesText) {
  std::string error;
  std::string windows = launch::WindowsFormOf(hostPath, drivesText, &error);
  // An empty result means the path lies outside the drive map. The user gave that path, so it is a
  // usage error, status 64.
  if (windows.empty()) UsageError(error);
  return windows;
}

std::vector<std::pair<std::string, std::string>> ProgramEnv(const Options& o,
                                                            const std::string& db) {
  std::vector<std::pair<std::string, std::string>> env;
  // An empty `db` adds nothing, and the program inherits the launcher's environment for that
  // setting.
  if (!db.empty()) env.emplace_back("STMTLINK_ENGINE_DB", db);
  if (!o.drives.empty()) env.emplace_back("STMTLINK_DRIVES", o.drives);
  // Made absolute against the launcher's current folder before it is handed on.
  if (!o.script.empty()) env.emplace_back("STMTLINK_UI_SCRIPT", fs::absolute(o.script).string());
  if (!o.ui.empty()) env.emplace_back("STMTLINK_UI", o.ui);
  return env;
}

// With neither --journal nor STMTLINK_JOURNAL, the result is empty and the request's journalPath
// stays empty.
std::string JournalPath(const Options& o) {
  if (!o.journal.empty()) return fs::absolute(o.journal).string();
  return Getenv("STMTLINK_JOURNAL");
}

// Only the signal number is stored. All cleanup happens later, in the normal flow that tests
// g_interrupted.
void OnSignal(int sig) { g_interrupted = sig; }

// The current user's selection, switched for a run and put back afterwards
// whatever happens to the run.
class SelectionGuard {
 public:
  // `found` is the selection read before any change; every Restore puts back exactly that.
  SelectionGuard(EngineStore& store, Selection found) : store_(store), found_(found) {}
  // Runs only on a normal return. std::exit does not destroy local objects, which is why the error
  // paths call Restore themselves before SetupError.
  ~SelectionGuard() { Restore(); }
  bool Select(std::int64_t dataNo, std::string* error) {
    // Set before the attempt, so a Select that fails partway still gets restored.
    switched_ = true;
    return store_.Select(found_, dataNo, error);
  }
  // Does nothing until a Select has been tried. Returns false and prints the reason when the
  // database refuses.
  bool Restore() {
    if (!switched_) return true;
    std::string error;
    if (!store_.Restore(found_, &error)) {
      std::fprintf(stderr, "ledgora-launch: the selection could not be restored: %s\n",
                   error.c_str());
      return false;
    }
    // Cleared only on success, so the destructor tries again after a failed restore.
    switched_ = false;
    return true;
  }

 private:
  EngineStore& store_;
  Selection found_;
  bool switched_ = false;
};

// Any open failure ends the launcher with kSetupFailed and names the database.
std::unique_ptr<EngineStore> OpenStore(const std::string& db) {
  std::string error;
  auto store = EngineStore::Open(db, &error);
  if (!store) SetupError("engine database " + db + ": " + error);
  return store;
}

// Returns the verdict's status, or kSetupFailed when the selection could not be restored.
int RunOne(const Options& o, const std::string& program) {
  const std::string db = DatabasePath(o, program);
  LaunchRequest r;
  r.program = program;
  // The database is passed on only when --db chose it. Otherwise the program finds the same file
  // by the environment or its own folder.
  r.env = ProgramEnv(o, o.db.empty() ? std::string() : db);
  r.handle = o.handle;
  r.message = o.message;
  r.wparam = o.wparam;
  r.journalPath = JournalPath(o);
  r.report = true;
  r.onStart = [&](const std::string& commandLine, std::int64_t handle) {
    std::printf("%s %s\n", program.c_str(), commandLine.c_str());
    std::printf("caller window %lld:\n", static_cast<long long>(handle));
    std::fflush(stdout);
  };
  // A Windows path is passed as written, through ArgumentText. A host path goes through the drive
  // map, with --drives taking precedence over STMTLINK_DRIVES.
  if (!o.output.empty())
    r.outputPath =
        IsWindowsPath(o.output)
            ? ArgumentText(o.output)
            : WindowsFormOf(o.output, o.drives.empty() ? Getenv("STMTLINK_DRIVES") : o.drives);

  std::unique_ptr<EngineStore> store;
  // Declared after `store`, so it is destroyed first and can still restore through the store.
  std::optional<SelectionGuard> guard;
  if (!o.company.empty()) {
    store = OpenStore(db);
    std::string error;
    auto sets = store->DataSets(&error);
    // When the data sets cannot be read, `found` stays empty and `error` holds that message, so
    // one check covers both reads.
    auto found = sets ? store->CurrentSelection(&error) : std::nullopt;
    if (!found) SetupError("engine database " + db + ": " + error);
    const DataSet* chosen = nullptr;
    // The first data set with exactly this UTF-8 data ID is chosen.
    for (const DataSet& d : *sets)
      if (d.dataId == o.company) {
        chosen = &d;
        break;
      }
    if (!chosen) SetupError("engine database " + db + " has no data set " + o.company);
    // The guard is set up before Select, so the row is restored even if the run goes wrong.
    guard.emplace(*store, *found);
    // Ctrl-C ends the program; the launcher lives on to put the selection back.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Restore is called by hand because SetupError exits without running the guard's destructor.
    if (!guard->Select(chosen->dataNo, &error)) {
      guard->Restore();
      SetupError("engine database " + db + ": cannot select " + o.company + ": " + error);
    }
  }

  // Launch returns here even after a signal, because the handlers installed above only record it.
  LaunchOutcome out = Launch(r);
  // The restore is attempted before any error report. A failed restore ends with kSetupFailed and
  // no run report.
  if (guard && !guard->Restore()) return kSetupFailed;
  // The selection is already back, so exiting here leaves the database as it was found.
  if (!out.error.empty()) SetupError(out.error);
  if (out.events.empty()) std::printf("  (nothing)\n");
  if (out.end.signaled)
    std::printf("the program was killed by signal %d\n", out.end.signal);
  else
    std::printf("the program ended with exit status %d\n", out.end.status);
  std::printf("%s\n", out.verdict.summary.c_str());
  for (std::size_t i = 1; i < out.verdict.broken.size(); ++i)
    std::printf("also broken: %s\n", out.verdict.broken[i].c_str());
  // Only a broken protocol goes to stderr. RunResults 0 to 2 and the early statuses 3 and 4 print
  // only the summary line.
  if (!out.verdict.broken.empty())
    std::fprintf(stderr, "ledgora-launch: %s (exit status %d)\n", out.verdict.summary.c_str(),
                 out.verdict.status);
  return out.verdict.status;
}

// Gives the word for the report table's result column.
std::string ResultWord(const LaunchOutcome& out) {
  // A kill the user asked for shows as "interrupted", not as a broken protocol.
  if (out.end.signaled && g_interrupted) return "interrupted";
  switch (out.verdict.status) {
    case 0:
      return "written";
    case 1:
      return "stopped";
    case 2:
      return "failed";
    case kEngineRefused:
      return "engine refused";
    case kStoppedBeforeLink:
      return "not started";
    default:
      return "protocol broken";
  }
}

// Returns 0 only when every data set's document was written. Returns 1 when any was not, when the
// run was interrupted, or when there were no data sets. Returns kSetupFailed when the selection
// could not be put back.
int RunEach(const Options& o, const std::string& program) {
  const std::string db = DatabasePath(o, program);
  const std::string drives = o.drives.empty() ? Getenv("STMTLINK_DRIVES") : o.drives;
  std::error_code ec;
  // An existing folder is fine. A path that is a file, or cannot be made, stops the launcher
  // before the database is touched.
  fs::create_directories(o.each, ec);
  if (ec || !fs::is_directory(o.each))
    SetupError("cannot make the folder " + o.each + ": " + ec.message());
  const fs::path folder = fs::absolute(o.each).lexically_normal();
  // Checked before any selection changes: names made from data IDs map
  // wherever their folder does.
  std::string windowsFolder = WindowsFormOf(folder.string(), drives);
  // Example: a folder mapped to "D:\out" becomes "D:\out\", and each document is that prefix plus
  // its file name.
  if (windowsFolder.back() != '\\') windowsFolder += '\\';

  auto store = OpenStore(db);
  std::string error;
  auto sets = store->DataSets(&error);
  auto found = sets ? store->CurrentSelection(&error) : std::nullopt;
  if (!found) SetupError("engine database " + db + ": " + error);
  // Nothing was selected yet, so no restore is needed. The empty list counts as no document
  // written.
  if (sets->empty()) {
    std::printf("engine database %s has no data sets: nothing to run\n", db.c_str());
    return 1;
  }

  // Installed before the first selection change, so a Ctrl-C stops only the current program and
  // the loop then ends.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  SelectionGuard guard(*store, *found);
  const std::string journal = JournalPath(o);
  // Shared by every data set of this run, so two IDs that clean to the same stem get "-2", "-3",
  // ... suffixes.
  std::set<std::string> taken;
  // A data number seen again is marked as shadowed, because the engine always selects the first
  // set with that number.
  std::map<std::int64_t, std::string> selectable;  // data number -> first data ID with it
  std::vector<std::vector<std::string>> rows = {
      {"#", "data ID", "company", "fiscal period", "result", "document", "warnings shown"}};
  std::vector<std::string> notes;
  bool allWritten = true;
  const std::size_t n = sets->size();
  // The interrupt flag is checked before each data set, so the remaining sets are skipped and
  // still fall under the final restore.
  for (std::size_t i = 0; i < n && !g_interrupted; ++i) {
    const DataSet& d = (*sets)[i];
    const std::string stem = SafeFileStem(d.dataId);
    const std::string name = DistinctFileName(stem, ".xml", taken);
    // The four characters of ".xml" are cut off, so the log follows the distinct name: "A01-2.xml"
    // goes with "A01-2.log".
    const std::string base = name.substr(0, name.size() - 4);
    const fs::path document = folder / name;
    std::printf("[%zu/%zu] %s %s\n", i + 1, n, d.dataId.c_str(), d.companyName.c_str());
    std::fflush(stdout);
    std::vector<std::string> row = {std::to_string(i + 1), d.dataId, d.companyName,
                                    FormatPeriod(d.periodStart, d.periodEnd)};
    // emplace leaves the first entry in place. first.first then points at the data ID that owns
    // the number.
    auto first = selectable.emplace(d.dataNo, d.dataId);
    if (!first.second) {
      // The engine selects the first data set with a data number: this one
      // can never be chosen.
      row.insert(row.end(), {"not selectable", "-", "-"});
      notes.push_back(d.dataId + ": its data number " + std::to_string(d.dataNo) +
                      " is also that of " + first.first->second +
                      ", which the engine selects instead");
      allWritten = false;
      rows.push_back(row);
      std::printf("        not selectable\n");
      continue;
    }
    // Any earlier file of this name is removed first, so the folder does not keep a stale document
    // beside a run that writes none. A failed removal is ignored.
    fs::remove(document, ec);
    LaunchRequest r;
    r.program = program;
    // The database is always passed here, because the selection switched above must be the one the
    // program reads.
    r.env = ProgramEnv(o, db);
    r.handle = o.handle;
    r.message = o.message;
    r.wparam = o.wparam;
    r.journalPath = journal;
    // Each program's output goes to its own log in the folder, named by the run's file name.
    r.logPath = (folder / (base + ".log")).string();
    r.outputPath = windowsFolder + name;
    // The selection goes back before the launcher gives up.
    if (!guard.Select(d.dataNo, &error)) {
      guard.Restore();
      SetupError("engine database " + db + ": cannot select " + d.dataId + ": " + error);
    }
    // The same guard and the same found selection serve every data set. Select updates the same
    // row each time.
    LaunchOutcome out = Launch(r);
    // The launcher could not run the program: restore first, because SetupError exits without
    // unwinding.
    if (!out.error.empty()) {
      guard.Restore();
      SetupError(out.error);
    }
    // Only a kept protocol with RunResult 0 counts as written.
    const bool written = out.verdict.status == 0;
    allWritten = allWritten && written;
    std::vector<std::string> warnings = WarningsShown(out.messageBoxes);
    std::string warningText;
    for (const std::string& w : warnings) warningText += (warningText.empty() ? "" : ", ") + w;
    row.push_back(ResultWord(out));
    row.push_back(written ? document.string() : "-");
    row.push_back(warningText.empty() ? "-" : warningText);
    rows.push_back(row);
    std::printf("        %s\n", row[4].c_str());
    std::fflush(stdout);
    if (!written) {
      // When the protocol was kept but no document was written, the program's own message boxes
      // give the reason. The verdict's summary is used when they give none.
      std::string why =
          out.verdict.broken.empty() ? StopReason(out.messageBoxes) : out.verdict.summary;
      if (why.empty()) why = out.verdict.summary;
      notes.push_back(d.dataId + ": " + why + " (see " + r.logPath + ")");
    }
  }
  // Restored before the table is printed, so the database is back even if printing the report
  // fails.
  const bool restored = guard.Restore();
  std::printf("\n%s", FormatTable(rows).c_str());
  if (!notes.empty()) std::printf("\n");
  for (const std::string& note : notes) std::printf("%s\n", note.c_str());
  if (g_interrupted) {
    std::fprintf(stderr, "ledgora-launch: interrupted; the remaining data sets were not run\n");
    allWritten = false;
  }
  // A failed restore outranks the runs' results.
  if (!restored) return kSetupFailed;
  std::size_t written = 0;
  // Counts the result column: rows of shadowed, interrupted or failed sets are not counted. The
  // total is every data set, including those not run.
  for (std::size_t r = 1; r < rows.size(); ++r) written += rows[r][4] == "written";
  std::printf("\n%zu of %zu documents written\n", written, n);
  return allWritten ? 0 : 1;
}

}  // namespace

// Every option error and setup failure exits inside the calls, so main returns only a run's own
// status.
int main(int argc, char** argv) {
  Options o = Parse(argc, argv);
  // --program is taken as given and is not searched for. Either way the path must be runnable.
  const std::string program = o.program.empty() ? FindEdition(o.edition) : o.program;
  if (!IsProgram(program)) SetupError("cannot run " + program);
  return o.each.empty() ? RunOne(o, program) : RunEach(o, program);
}
