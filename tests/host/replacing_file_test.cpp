// The host's replacing file, lock file, access test and failure reasons, on
// real host folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "env_calls.h"
#include "host/posix/posix_env.h"
#include "temp_dir.h"

namespace platform {
namespace {

using platform_test::HostNames;
using platform_test::Opens;
using platform_test::OpensReplacing;
using platform_test::ReadHostFile;
using platform_test::TempDir;
using platform_test::WriteHostFile;

namespace fs = std::filesystem;

class ReplacingFileTest : public ::testing::Test {
 protected:
  ReplacingFileTest() : env_(PathMapper({{'C', DriveType::Fixed, tmp_.path()}}, {}), "/p", "") {}

  mode_t ModeOf(const std::string& rel) {
    struct stat st {};
    EXPECT_EQ(0, ::stat((tmp_ / rel).c_str(), &st));
    return st.st_mode & 07777;
  }

  Status Replace(const std::string& winPath, const std::string& content) {
    return WriteFileReplacing(env_, winPath, content);
  }

  TempDir tmp_;
  PosixEnv env_;
};

TEST_F(ReplacingFileTest, KeepsThePermissionBitsOfTheOldFile) {
  for (mode_t mode : {0600, 0640, 0604, 0200}) {
    WriteHostFile(tmp_ / "a.xml", "old");
    ASSERT_EQ(0, ::chmod((tmp_ / "a.xml").c_str(), mode));
    ASSERT_TRUE(Replace("C:\\a.xml", "new")) << std::oct << mode;
    EXPECT_EQ(mode, ModeOf("a.xml")) << std::oct << mode;
    ::chmod((tmp_ / "a.xml").c_str(), 0600);
    EXPECT_EQ("new", ReadHostFile(tmp_ / "a.xml"));
  }
  // A new file gets what the umask leaves of rw for everyone.
  mode_t mask = ::umask(022);
  ::umask(mask);
  ASSERT_TRUE(Replace("C:\\b.xml", "b"));
  EXPECT_EQ(0666 & ~mask, ModeOf("b.xml"));
}

TEST_F(ReplacingFileTest, ReplacesTheTargetOfASymbolicLink) {
  fs::create_directory(tmp_ / "real");
  WriteHostFile(tmp_ / "real/doc.xml", "old");
  fs::create_symlink("real/doc.xml", tmp_ / "link.xml");
  fs::create_symlink(tmp_ / "real/later.xml", tmp_ / "dangling.xml");
  ASSERT_TRUE(Replace("C:\\link.xml", "new"));
  ASSERT_TRUE(Replace("C:\\dangling.xml", "made"));
  EXPECT_TRUE(fs::is_symlink(tmp_ / "link.xml"));
  EXPECT_TRUE(fs::is_symlink(tmp_ / "dangling.xml"));
  EXPECT_EQ("new", ReadHostFile(tmp_ / "real/doc.xml"));
  EXPECT_EQ("made", ReadHostFile(tmp_ / "real/later.xml"));
  EXPECT_EQ((std::vector<std::string>{"doc.xml", "later.xml"}), HostNames(tmp_ / "real"));
}

// What the original platform could not open for writing fails at once, with
// the system's reason, and leaves nothing behind.
TEST_F(ReplacingFileTest, RefusesAtOpenWhatCannotBeWritten) {
  fs::create_directory(tmp_ / "folder.xml");
  WriteHostFile(tmp_ / "ro.xml", "keep");
  ASSERT_EQ(0, ::chmod((tmp_ / "ro.xml").c_str(), 0444));  // refused for root too
  const struct {
    const char* path;
    const char* reason;
  } cases[] = {
      {"C:\\folder.xml", "Is a directory"},
      {"C:\\ro.xml", "Permission denied"},
      {"C:\\missing\\a.xml", "No such file or directory"},
      {"C:\\ro.xml\\a.xml", "Not a directory"},
      {"D:\\a.xml", "drive D: is not mapped (see STMTLINK_DRIVES)"},
  };
  const std::vector<std::string> before = HostNames(tmp_.path());
  for (const auto& c : cases) {
    EXPECT_EQ(c.reason, OpensReplacing(env_, c.path).reason()) << c.path;
    EXPECT_EQ(before, HostNames(tmp_.path())) << c.path;
  }
  // A name longer than the host takes is refused before anything is written.
  const std::string longName = "C:\\" + std::string(300, 'n') + ".xml";
  EXPECT_EQ("File name too long", OpensReplacing(env_, longName).reason());
  EXPECT_EQ("keep", ReadHostFile(tmp_ / "ro.xml"));
  EXPECT_FALSE(Opens(env_, "C:\\ro.xml", OpenMode::Write));
  EXPECT_EQ("C:\\ro.xml (host " + tmp_ / "ro.xml" + "): Permission denied",
            FailureText(env_, Opens(env_, "C:\\ro.xml", OpenMode::ReadWrite), "", "C:\\ro.xml")
                .substr(1));
}

TEST_F(ReplacingFileTest, RemovesTemporariesOfDeadRunsOnly) {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);  // now a process id nobody has
  const std::string dead = "~stmtlink-" + std::to_string(child) + "-0.tmp";
  const std::string live = "~stmtlink-" + std::to_string(::getppid()) + "-0.tmp";
  for (const std::string& name : {dead, live, std::string("~stmtlink-x-0.tmp")})
    WriteHostFile(tmp_ / name, "left");
  ASSERT_TRUE(Replace("C:\\a.xml", "new"));
  EXPECT_EQ((std::vector<std::string>{"a.xml", live, "~stmtlink-x-0.tmp"}), HostNames(tmp_.path()));
}

// Every host operation of a replacement failing in turn: the target is the
// old or the whole new content, never anything else, and no temporary stays.
TEST_F(ReplacingFileTest, EachFailingOperationLeavesOldOrNew) {
  const std::string big(100 * 1024, 'x');
  int total = 0;
  std::vector<std::string> ops;
  env_.SetOperationHook([&](std::string_view op, const std::string&) {
    ops.emplace_back(op);
    ++total;
    return true;
  });
  WriteHostFile(tmp_ / "a.xml", "old");
  ASSERT_TRUE(Replace("C:\\a.xml", big));
  EXPECT_EQ((std::vector<std::string>{"open", "write", "chmod", "fsync", "close", "rename", "open",
                                      "fsync"}),
            ops);
  for (int n = 1; n <= total; ++n) {
    WriteHostFile(tmp_ / "a.xml", "old");
    int seen = 0;
    env_.SetOperationHook([&](std::string_view, const std::string&) { return ++seen != n; });
    Status replaced = Replace("C:\\a.xml", big);
    const std::string now = ReadHostFile(tmp_ / "a.xml");
    EXPECT_EQ("Input/output error", replaced.reason()) << n;
    EXPECT_TRUE(now == "old" || now == big) << n;
    EXPECT_EQ(std::vector<std::string>{"a.xml"}, HostNames(tmp_.path())) << n;
  }
}

// The access test of a folder asks only that it exists; a file without any
// write bit is read-only for everyone.
TEST_F(ReplacingFileTest, AccessTest) {
  fs::create_directory(tmp_ / "ro");
  WriteHostFile(tmp_ / "ro.txt", "x");
  ::chmod((tmp_ / "ro.txt").c_str(), 0444);
  ::chmod((tmp_ / "ro").c_str(), 0555);
  const struct {
    const char* path;
    int mode;
    bool ok;
  } cases[] = {
      {"C:\\ro", 0, true},      {"C:\\ro", 2, true},     {"C:\\ro", 6, true},
      {"C:\\ro.txt", 0, true},  {"C:\\ro.txt", 4, true}, {"C:\\ro.txt", 2, false},
      {"C:\\ro.txt", 6, false}, {"C:\\none", 0, false},  {"C:\\", 6, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.ok, env_.Access(c.path, c.mode).ok()) << c.path << c.mode;
  }
  ::chmod((tmp_ / "ro").c_str(), 0755);
}

}  // namespace
}  // namespace platform
