/*
 * Checks a fault-injecting Env wrapped around a real PosixEnv whose drive C is a temporary folder.
 * Writes stop once a byte budget is used up, and that budget is shared by every file the Env
 * opens. Chosen folder creations, opens for writing, replacements and allocations fail, and every
 * other call reaches the host unchanged. The later tests use the same fixture for the
 * temporary-sibling naming, the whole-file replacement and the whole-file read helpers.
 */
#include "host/fault_env.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "env_calls.h"
#include "host/posix/posix_env.h"
#include "temp_dir.h"

namespace platform {
namespace {

using platform_test::ContentOf;
using platform_test::HostNames;
using platform_test::Opens;
using platform_test::OpensReplacing;
using platform_test::ReadHostFile;
using platform_test::TempDir;
using platform_test::WriteHostFile;

class FaultEnvTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared. So tmp_ already exists when host_ maps drive
  // C onto it, and host_ exists before env_ wraps it.
  FaultEnvTest()
      : host_(PathMapper({{'C', DriveType::Fixed, tmp_.path()}}, {}), tmp_ / "prog", ""),
        env_(host_) {}

  TempDir tmp_;
  PosixEnv host_;
  FaultEnv env_;
};

TEST_F(FaultEnvTest, WritesStopAtTheBudget) {
  // Traced against the 10-byte budget: 6 bytes leave 4, so the 5-byte write is refused whole. The
  // 4-byte write then uses exactly the rest, and the 1-byte write fails.
  env_.FailWritesAfterBytes(10);
  std::unique_ptr<File> file;
  ASSERT_TRUE(env_.Open("C:\\f", OpenMode::Write, &file));
  EXPECT_TRUE(file->Write("123456", 6));
  EXPECT_FALSE(file->Write("78901", 5));  // would pass the budget: writes nothing
  EXPECT_TRUE(file->Write("7890", 4));
  EXPECT_FALSE(file->Write("x", 1));
  EXPECT_TRUE(file->Close());
  EXPECT_EQ("1234567890", ReadHostFile(tmp_ / "f"));
  // The budget is shared by every file of this Env.
  std::unique_ptr<File> other;
  ASSERT_TRUE(env_.Open("C:\\g", OpenMode::Write, &other));
  EXPECT_FALSE(other->Write("y", 1));
}

TEST_F(FaultEnvTest, FailsChosenOperations) {
  // The injected failure leaves the later creations alone, so the host folder ends up holding only
  // good.
  env_.FailCreateDirectory("bad");
  EXPECT_FALSE(env_.CreateDirectory("C:\\a\\bad"));
  EXPECT_TRUE(env_.CreateDirectory("C:\\a"));
  EXPECT_TRUE(env_.CreateDirectory("C:\\a\\good"));
  EXPECT_EQ(std::vector<std::string>{"good"}, HostNames(tmp_ / "a"));

  WriteHostFile(tmp_ / "out.xml", "old");
  // The string "out" catches C:\out.xml for Write and ReadWrite only. Reading it, or writing
  // C:\other.xml, still succeeds.
  env_.FailOpenForWrite("out");
  EXPECT_FALSE(Opens(env_, "C:\\out.xml", OpenMode::Write));
  EXPECT_FALSE(Opens(env_, "C:\\out.xml", OpenMode::ReadWrite));
  EXPECT_TRUE(Opens(env_, "C:\\out.xml", OpenMode::Read));
  EXPECT_TRUE(Opens(env_, "C:\\other.xml", OpenMode::Write));

  WriteHostFile(tmp_ / "new", "new");
  env_.FailReplace();
  // A refused replacement leaves both the source and the target exactly as they were.
  EXPECT_FALSE(env_.ReplaceFile("C:\\new", "C:\\out.xml"));
  EXPECT_EQ("old", ReadHostFile(tmp_ / "out.xml"));
  EXPECT_EQ("new", ReadHostFile(tmp_ / "new"));
}

TEST_F(FaultEnvTest, AllocationFailsFromTheNthCall) {
  // Only AccountSum calls count towards 3. Calls 1 and 2 pass, the SupportInf call in between does
  // not count, and the third and every later AccountSum call fail.
  env_.FailAllocation(platform::Allocation::AccountSum, 3);
  EXPECT_TRUE(env_.MayAllocate(platform::Allocation::AccountSum));
  EXPECT_TRUE(env_.MayAllocate(platform::Allocation::AccountSum));
  EXPECT_TRUE(env_.MayAllocate(platform::Allocation::SupportInf));
  EXPECT_FALSE(env_.MayAllocate(platform::Allocation::AccountSum));
  EXPECT_FALSE(env_.MayAllocate(platform::Allocation::AccountSum));
  EXPECT_TRUE(env_.MayAllocate(platform::Allocation::SupportInf));
  // With no count given, the very next SupportInf call is refused.
  env_.FailAllocation(platform::Allocation::SupportInf);
  EXPECT_FALSE(env_.MayAllocate(platform::Allocation::SupportInf));
}

TEST_F(FaultEnvTest, PassesEverythingElseThrough) {
  EXPECT_EQ(DriveType::Fixed, env_.GetDriveType("C:\\"));
  EXPECT_EQ("C:\\prog", env_.GetModuleFileName());
  // The host path tmp_/x lies under C's root, so it comes back as C:\x.
  EXPECT_EQ("C:\\x", env_.WindowsFormOf(tmp_ / "x"));
  EXPECT_TRUE(env_.CreateDirectory("C:\\d"));
  EXPECT_TRUE(env_.SetCurrentDirectory("C:\\d"));
  EXPECT_EQ("C:\\d", env_.GetCurrentDirectory());
  EXPECT_TRUE(env_.IsDirectory("."));
}

// WriteFileReplacing: the target is either the new content or as it was,
// and no temporary file is left either way.
class ReplacingTest : public FaultEnvTest {};

// Two calls for the same target give different names, each starting with ~stmtlink- and ending in
// .tmp inside the target's folder.
TEST_F(ReplacingTest, TemporarySiblingIsInTheSameFolder) {
  std::string a = TemporarySibling(env_, "C:\\dir\\s.env");
  std::string b = TemporarySibling(env_, "C:\\dir\\s.env");
  EXPECT_EQ(0u, a.rfind("C:\\dir\\~stmtlink-", 0)) << a;
  EXPECT_EQ(".tmp", a.substr(a.size() - 4));
  EXPECT_NE(a, b);
  // The folder ends at the last real backslash, not at a trail byte 0x5C.
  EXPECT_EQ(0u, TemporarySibling(env_, "C:\\表\\s.env").rfind("C:\\表\\~stmtlink-", 0));
  // Both backslash bytes here are trail bytes, so the only separator is the one after the drive,
  // and the folder is C:\.
  EXPECT_EQ(0u, TemporarySibling(env_, "C:\\ソ表").rfind("C:\\~stmtlink-", 0));
  // A drive-relative target has no folder part, so the temporary name follows C: directly.
  EXPECT_EQ(0u, TemporarySibling(env_, "C:s.env").rfind("C:~stmtlink-", 0));
}

TEST_F(ReplacingTest, TargetNameNearTheHostLimit) {
  // The temporary name is short whatever the target's name is.
  const std::string name(250, 'n');
  // The 250-byte name is written through host_ itself, and afterwards only the target is listed,
  // so no temporary name is left beside it.
  EXPECT_TRUE(WriteFileReplacing(host_, "C:\\" + name, "x"));
  EXPECT_EQ(std::vector<std::string>{name}, HostNames(tmp_.path()));
}

TEST_F(ReplacingTest, ReadWholeFile) {
  std::string big(20000, 'x');
  big[12345] = '\0';
  WriteHostFile(tmp_ / "big", big);
  // The 20000 bytes come back whole, including the NUL at 12345.
  EXPECT_EQ(big, ContentOf(env_, "C:\\big"));
  std::string kept = "kept";
  // Failures carry the system's reason and leave the output string untouched.
  EXPECT_EQ("No such file or directory", ReadWholeFile(env_, "C:\\none", &kept).reason());
  EXPECT_EQ("Is a directory", ReadWholeFile(env_, "C:\\", &kept).reason());
  EXPECT_EQ("kept", kept);
}

}  // namespace
}  // namespace platform
