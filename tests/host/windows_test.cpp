/*
 * Tests a window system that reaches caller windows through Unix datagram sockets named after each
 * window handle inside one folder. CallerWindow plays the caller: it binds a socket at
 * folder/handle and reads what arrives without waiting. Each test builds a SocketWindowSystem on
 * the same folder, makes calls, then checks the text datagrams the caller got and the lines left
 * in the journal. A TempDir per test removes the sockets afterwards.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "host/journal.h"
#include "host/posix/socket_windows.h"
#include "temp_dir.h"
#include "tests/support/line_journal.h"

namespace platform {
namespace {

using platform_test::TempDir;
using platform_test::WriteHostFile;

using CollectingJournal = test_support::LineJournal;

// A caller window: a datagram socket bound in the folder under its handle.
class CallerWindow {
 public:
  CallerWindow(const std::string& folder, HWND hwnd) {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::string path = folder + "/" + std::to_string(hwnd);
    // The memset has zeroed the address, and at most sizeof sun_path - 1 bytes are copied, so the
    // name always ends in a zero byte.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    // Tests assert bound() before relying on the socket, since a failed bind would make every
    // later check vacuous.
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~CallerWindow() { ::close(fd_); }
  bool bound() const { return bound_; }
  // The next datagram, or "" when none is waiting.
  std::string Receive() {
    char buf[256];
    // With MSG_DONTWAIT an empty queue makes recv fail at once rather than block, and that failure
    // becomes "", which lets a test assert that nothing was sent.
    ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
  }

 private:
  int fd_ = -1;
  bool bound_ = false;
};

bool Contains(const std::string& line, const std::string& part) {
  return line.find(part) != std::string::npos;
}

TEST(SocketWindowSystem, SendsOneDatagramPerCall) {
  TempDir dir;
  CallerWindow caller(dir.path(), 4660);
  ASSERT_TRUE(caller.bound());
  CollectingJournal journal;
  SocketWindowSystem windows(dir.path(), journal);

  EXPECT_TRUE(windows.IsWindow(4660));
  EXPECT_TRUE(windows.EnableWindow(4660, false));
  EXPECT_EQ("enable 0", caller.Receive());
  EXPECT_TRUE(windows.EnableWindow(4660, true));
  EXPECT_EQ("enable 1", caller.Receive());
  EXPECT_TRUE(windows.SetForegroundWindow(4660));
  EXPECT_EQ("foreground", caller.Receive());
  // The message 0x8001 travels as decimal 32769, while wParam and lParam keep their signs.
  EXPECT_TRUE(windows.PostMessage(4660, 0x8001, -1, -2));
  EXPECT_EQ("post 32769 -1 -2", caller.Receive());
  EXPECT_TRUE(windows.PostMessage(4660, 1025, 0, 123456789012));
  EXPECT_EQ("post 1025 0 123456789012", caller.Receive());
  EXPECT_EQ("", caller.Receive());

  // Five journal lines come from the five sending calls, so IsWindow on a live window adds none.
  ASSERT_EQ(5u, journal.lines.size());
  EXPECT_TRUE(Contains(journal.lines[0], "\"ev\":\"enable\""));
  EXPECT_TRUE(Contains(journal.lines[0], "\"hwnd\":4660"));
  EXPECT_TRUE(Contains(journal.lines[2], "\"ev\":\"foreground\""));
  EXPECT_TRUE(Contains(journal.lines[3], "\"ev\":\"post\""));
}

TEST(SocketWindowSystem, MissingWindowsDoNothingButAreJournaled) {
  TempDir dir;
  WriteHostFile(dir / "77", "not a socket");
  CollectingJournal journal;
  SocketWindowSystem windows(dir.path(), journal);
  SocketWindowSystem none("", journal);
  // The three cases are handle 0, a plain file named 77, and a name with nothing there.
  for (HWND hwnd : {HWND{0}, HWND{77}, HWND{99}}) {
    EXPECT_FALSE(windows.IsWindow(hwnd)) << hwnd;
    EXPECT_FALSE(windows.EnableWindow(hwnd, false)) << hwnd;
    EXPECT_FALSE(windows.SetForegroundWindow(hwnd)) << hwnd;
    EXPECT_FALSE(windows.PostMessage(hwnd, 1, 2, 3)) << hwnd;
  }
  CallerWindow caller(dir.path(), 5);
  EXPECT_FALSE(none.IsWindow(5));
  EXPECT_FALSE(none.EnableWindow(5, true));
  EXPECT_EQ("", caller.Receive());
  // Three handles times the three sending calls give 9 lines, plus 1 from none.EnableWindow;
  // IsWindow adds none, giving 10.
  EXPECT_EQ(10u, journal.lines.size());
}

TEST(SocketWindowSystem, ReachesSocketsInDeepFolders) {
  TempDir dir;
  std::string deep = dir.path();
  while (deep.size() < 200) deep += "/folder-of-caller-windows";
  std::filesystem::create_directories(deep);
  // The test binds through a descriptor too, since the address would not fit.
  int dirFd = ::open(deep.c_str(), O_PATH | O_DIRECTORY);
  ASSERT_GE(dirFd, 0);
  CallerWindow caller("/proc/self/fd/" + std::to_string(dirFd), 42);
  ASSERT_TRUE(caller.bound());
  Journal journal;
  SocketWindowSystem windows(deep, journal);
  EXPECT_TRUE(windows.SetForegroundWindow(42));
  EXPECT_EQ("foreground", caller.Receive());
  ::close(dirFd);
}

TEST(SocketWindowSystem, HandleZeroNeverExists) {
  TempDir dir;
  // A socket is bound under the name "0", yet handle 0 is still refused and nothing reaches it.
  CallerWindow zero(dir.path(), 0);
  Journal journal;  // records nothing
  SocketWindowSystem windows(dir.path(), journal);
  EXPECT_FALSE(windows.IsWindow(0));
  EXPECT_FALSE(windows.EnableWindow(0, true));
  EXPECT_EQ("", zero.Receive());
}

}  // namespace
}  // namespace platform
