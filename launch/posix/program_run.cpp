// The caller window on POSIX: a datagram socket named by the window's handle
// in a folder of the launcher's own (STMTLINK_WINDOWS), and the program
// started with fork and exec.
#include "launch/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/cp932.h"
#include "host/posix/drive_map.h"

namespace launch {

namespace {

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// A folder of the launcher's own that holds the caller window, removed with
// everything in it when the run is over.
class PrivateFolder {
 public:
  bool Make(std::string* error) {
    const char* tmp = std::getenv("TMPDIR");
    // Honors a non-empty TMPDIR and falls back to /tmp; mkdtemp overwrites the trailing XXXXXX of
    // tmpl in place, so tmpl becomes the created folder's name.
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/ledgora-launch-XXXXXX";
    if (!::mkdtemp(tmpl.data())) {
      *error = Errno("cannot make a folder for the caller window in " + tmpl);
      return false;
    }
    path_ = tmpl;
    return true;
  }
  ~PrivateFolder() {
    // Only paths recorded by Add are unlinked; rmdir runs last because it can remove the folder
    // only once it is empty.
    for (const std::string& f : files_) ::unlink(f.c_str());
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
  // Creates nothing: it only records the path so the destructor removes whatever ends up there,
  // such as the socket that bind creates.
  std::string Add(const std::string& name) {
    files_.push_back(path_ + "/" + name);
    return files_.back();
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

std::uint64_t FileSize(const std::string& path) {
  struct stat st {};
  // A missing or unreadable file counts as size 0.
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

void Drain(int fd, std::vector<CallerEvent>& events,
           const std::function<void(const CallerEvent&)>& seen) {
  char buf[512];
  for (;;) {
    // MSG_DONTWAIT makes recv fail once the queue is empty, which ends the loop. A datagram longer
    // than the 512-byte buffer arrives cut to 512 bytes.
    ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0) return;
    events.push_back(ParseDatagram(std::string_view(buf, static_cast<std::size_t>(n))));
    seen(events.back());
  }
}

}  // namespace

const char kProgramSuffix[] = "";
const char kPathListSeparator = ':';

std::string SelfFolder() {
  std::error_code ec;
  // Reads the Linux /proc link to the running program; any error gives ".".
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

bool IsProgram(const std::string& path) {
  // The regular-file test is needed because directories also pass X_OK.
  return ::access(path.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(path);
}

std::int64_t DefaultHandle() { return static_cast<std::int64_t>(::getpid()); }

bool HandleCanBeChosen() { return true; }

std::string ArgumentText(const std::string& argument) { return argument; }

std::string WindowsFormOf(const std::string& hostPath, const std::string& drivesText,
                          std::string* error) {
  // An empty drivesText means the map text "C=fixed:/". On failure, *error is prefixed with where
  // the bad text came from.
  auto drives = platform::ParseDriveMap(drivesText.empty() ? "C=fixed:/" : drivesText, error);
  if (!drives) {
    *error = "drive map: " + *error;
    return std::string();
  }
  std::vector<platform::ShareMapping> shares;
  if (const char* s = std::getenv("STMTLINK_SHARES"); s && *s) {
    auto parsed = platform::ParseShareMap(s, error);
    if (!parsed) {
      *error = "STMTLINK_SHARES: " + *error;
      return std::string();
    }
    shares = *parsed;
  }
  platform::PathMapper mapper(*drives, shares);
  // Resolved against the working folder and normalized first, so "." and ".." never reach the
  // mapper: "a/../b" from /home/u becomes /home/u/b.
  std::string absolute = std::filesystem::absolute(hostPath).lexically_normal().string();
  auto windows = mapper.ToWindows(absolute);
  if (!windows) {
    *error = "the host path " + absolute +
             " lies on no drive of the drive map, or has a name Windows refuses";
    return std::string();
  }
  return platform::Cp932ToUtf8(*windows);
}

std::string SignalText(int sig) {
  // sigabbrev_np gives the name without "SIG", or null for an unknown number, so 15 gives "SIGTERM
  // (Terminated)" and an unknown number gives "signal N (...)".
  const char* name = sigabbrev_np(sig);
  return (name ? "SIG" + std::string(name) : "signal " + std::to_string(sig)) + " (" +
         strsignal(sig) + ")";
}

void RunProgram(const LaunchRequest& r, LaunchOutcome& out,
                const std::function<void(const CallerEvent&)>& seen) {
  out.handle = r.handle;
  out.commandLine = CallerCommandLine(r.handle, r.message, r.wparam, r.outputPath);
  if (r.onStart) r.onStart(out.commandLine, out.handle);
  PrivateFolder folder;
  if (!folder.Make(&out.error)) return;
  // The socket is named by the handle inside the folder, and the child learns the folder through
  // STMTLINK_WINDOWS, so the handle on the command line is enough to find it.
  const std::string socketPath = folder.Add(std::to_string(r.handle));
  // A journal made for this run lives in the private folder and is deleted with it; a journal that
  // was given is kept.
  const std::string journal = r.journalPath.empty() ? folder.Add("journal.jsonl") : r.journalPath;
  // The size before the run, handed to ReadMessageBoxes together with the path.
  const std::uint64_t journalStart = FileSize(journal);

  // SOCK_CLOEXEC keeps the socket from staying open in the program after exec.
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (fd < 0) {
    out.error = Errno("cannot open the caller window's socket");
    return;
  }
  // sun_path must also hold the terminating NUL, hence >=.
  if (socketPath.size() >= sizeof addr.sun_path) {
    ::close(fd);
    out.error = "the caller window's socket path is too long: " + socketPath + " (set TMPDIR)";
    return;
  }
  std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    out.error = Errno("cannot open the caller window " + socketPath);
    ::close(fd);
    return;
  }

  pid_t pid = ::fork();
  if (pid < 0) {
    out.error = Errno("cannot start " + r.program);
    ::close(fd);
    return;
  }
  // Child side: each failure ends with _exit(127), which skips destructors, so the child never
  // removes the folder or socket that the parent is still using.
  if (pid == 0) {
    ::setenv("STMTLINK_WINDOWS", folder.path().c_str(), 1);
    ::setenv("STMTLINK_JOURNAL", journal.c_str(), 1);
    for (const auto& [name, value] : r.env) ::setenv(name.c_str(), value.c_str(), 1);
    if (!r.logPath.empty()) {
      // O_CLOEXEC closes only this descriptor at exec; the dup2 copies on 1 and 2 do not inherit
      // the flag and stay open for the program.
      int log = ::open(r.logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (log < 0) {
        std::fprintf(stderr, "ledgora-launch: cannot write %s: %s\n", r.logPath.c_str(),
                     std::strerror(errno));
        ::_exit(127);
      }
      ::dup2(log, 1);
      ::dup2(log, 2);
    }
    std::string arg = out.commandLine;
    // The program gets exactly one argument, the whole caller command line, even when it contains
    // blanks.
    char* argv[] = {const_cast<char*>(r.program.c_str()), arg.data(), nullptr};
    ::execv(r.program.c_str(), argv);
    std::fprintf(stderr, "ledgora-launch: cannot run %s: %s\n", r.program.c_str(),
                 std::strerror(errno));
    ::_exit(127);
  }

  // Set after the first forwarded signal, so it reaches the program at most once.
  bool forwarded = false;
  int wstatus = 0;
  for (;;) {
    // A signal sent to the launcher alone reaches the program too.
    if (g_interrupted && !forwarded) {
      ::kill(pid, static_cast<int>(g_interrupted));
      forwarded = true;
    }
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, 100);
    Drain(fd, out.events, seen);
    // WNOHANG returns 0 while the program still runs; EINTR is retried by looping.
    pid_t done = ::waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      out.error = Errno("lost the program " + r.program);
      ::close(fd);
      return;
    }
  }
  // A last drain picks up datagrams sent just before the program exited.
  Drain(fd, out.events, seen);
  ::close(fd);

  if (WIFSIGNALED(wstatus)) {
    out.end.signaled = true;
    out.end.signal = WTERMSIG(wstatus);
  } else {
    out.end.status = WEXITSTATUS(wstatus);
  }
  // Status 127 together with an empty window is read as the child's own exec or log failure rather
  // than the program's result.
  if (!out.end.signaled && out.end.status == 127 && out.events.empty()) {
    out.error = "cannot run " + r.program;
    return;
  }
  out.messageBoxes = ReadMessageBoxes(journal, journalStart);
}

}  // namespace launch
