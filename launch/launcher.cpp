#include "launch/launcher.h"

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
#include <fstream>

#include "host/cp932.h"

namespace launch {

volatile std::sig_atomic_t g_interrupted = 0;

namespace {

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// A folder of the launcher's own that holds the caller window, removed with
// everything in it when the run is over.
class PrivateFolder {
 public:
  bool Make(std::string* error) {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/ledgora-launch-XXXXXX";
    if (!::mkdtemp(tmpl.data())) {
      *error = Errno("cannot make a folder for the caller window in " + tmpl);
      return false;
    }
    path_ = tmpl;
    return true;
  }
  ~PrivateFolder() {
    for (const std::string& f : files_) ::unlink(f.c_str());
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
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
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// The string value of `key` in one journal line; empty when absent.
std::string JsonField(const std::string& line, const std::string& key) {
  const std::string marker = "\"" + key + "\":\"";
  std::size_t i = line.find(marker);
  if (i == std::string::npos) return std::string();
  std::string out;
  for (i += marker.size(); i < line.size() && line[i] != '"'; ++i) {
    if (line[i] != '\\' || i + 1 >= line.size()) {
      out += line[i];
      continue;
    }
    char e = line[++i];
    switch (e) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u':
        if (i + 4 < line.size()) {
          platform::AppendUtf8(
              out, static_cast<char32_t>(std::strtoul(line.substr(i + 1, 4).c_str(), nullptr, 16)));
          i += 4;
        }
        break;
      default:
        out += e;
    }
  }
  return out;
}

void Drain(int fd, std::vector<CallerEvent>& events, bool report, bool& disabled) {
  char buf[512];
  for (;;) {
    ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0) return;
    events.push_back(ParseDatagram(std::string_view(buf, static_cast<std::size_t>(n))));
    if (report) std::printf("  %s\n", Describe(events.back(), disabled).c_str());
    std::fflush(stdout);
    if (events.back().kind == CallerEvent::Kind::Disable) disabled = true;
    if (events.back().kind == CallerEvent::Kind::Enable) disabled = false;
  }
}

}  // namespace

std::string CallerCommandLine(std::int64_t handle, std::uint32_t message, std::int64_t wparam,
                              const std::string& outputPath) {
  std::string text =
      std::to_string(handle) + "," + std::to_string(message) + "," + std::to_string(wparam);
  if (!outputPath.empty()) text += "," + outputPath;
  return text;
}

std::int16_t StoredWParam(std::int64_t wparam) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(wparam & 0xFFFF));
}

std::vector<MessageBox> ReadMessageBoxes(const std::string& journalPath, std::uint64_t offset) {
  std::vector<MessageBox> boxes;
  std::ifstream in(journalPath, std::ios::binary);
  if (!in) return boxes;
  in.seekg(static_cast<std::streamoff>(offset));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("{\"ev\":\"msgbox\"", 0) != 0) continue;
    boxes.push_back({JsonField(line, "caption"), JsonField(line, "text"), JsonField(line, "icon")});
  }
  return boxes;
}

LaunchOutcome Launch(const LaunchRequest& r) {
  LaunchOutcome out;
  out.commandLine = CallerCommandLine(r.handle, r.message, r.wparam, r.outputPath);
  PrivateFolder folder;
  if (!folder.Make(&out.error)) return out;
  const std::string socketPath = folder.Add(std::to_string(r.handle));
  const std::string journal = r.journalPath.empty() ? folder.Add("journal.jsonl") : r.journalPath;
  const std::uint64_t journalStart = FileSize(journal);

  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (fd < 0) {
    out.error = Errno("cannot open the caller window's socket");
    return out;
  }
  if (socketPath.size() >= sizeof addr.sun_path) {
    ::close(fd);
    out.error = "the caller window's socket path is too long: " + socketPath + " (set TMPDIR)";
    return out;
  }
  std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    out.error = Errno("cannot open the caller window " + socketPath);
    ::close(fd);
    return out;
  }

  pid_t pid = ::fork();
  if (pid < 0) {
    out.error = Errno("cannot start " + r.program);
    ::close(fd);
    return out;
  }
  if (pid == 0) {
    ::setenv("STMTLINK_WINDOWS", folder.path().c_str(), 1);
    ::setenv("STMTLINK_JOURNAL", journal.c_str(), 1);
    for (const auto& [name, value] : r.env) ::setenv(name.c_str(), value.c_str(), 1);
    if (!r.logPath.empty()) {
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
    char* argv[] = {const_cast<char*>(r.program.c_str()), arg.data(), nullptr};
    ::execv(r.program.c_str(), argv);
    std::fprintf(stderr, "ledgora-launch: cannot run %s: %s\n", r.program.c_str(),
                 std::strerror(errno));
    ::_exit(127);
  }

  bool disabled = false;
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
    Drain(fd, out.events, r.report, disabled);
    pid_t done = ::waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      out.error = Errno("lost the program " + r.program);
      ::close(fd);
      return out;
    }
  }
  Drain(fd, out.events, r.report, disabled);
  ::close(fd);

  if (WIFSIGNALED(wstatus)) {
    out.end.signaled = true;
    out.end.signal = WTERMSIG(wstatus);
  } else {
    out.end.status = WEXITSTATUS(wstatus);
  }
  if (!out.end.signaled && out.end.status == 127 && out.events.empty()) {
    out.error = "cannot run " + r.program;
    return out;
  }
  out.verdict = Judge(out.events, r.message, StoredWParam(r.wparam), out.end);
  out.messageBoxes = ReadMessageBoxes(journal, journalStart);
  return out;
}

}  // namespace launch
