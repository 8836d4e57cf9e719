#include "host/mem_env.h"

#include <gtest/gtest.h>

#include "env_calls.h"
#include "host/fault_env.h"

namespace platform {
namespace {

using platform_test::ContentOf;
using platform_test::Opens;
using platform_test::OpensReplacing;

TEST(MemEnv, FoldersFilesAndTheAccessTest) {
  MemEnv env;
  EXPECT_TRUE(env.CreateDirectory("C:\\out"));
  EXPECT_EQ("File exists", env.CreateDirectory("C:\\out").reason());
  EXPECT_FALSE(env.CreateDirectory("C:\\no\\deeper"));
  EXPECT_TRUE(env.SetCurrentDirectory("C:\\out"));
  EXPECT_TRUE(env.CreateDirectory("表\\"));
  env.PutFile("C:\\out\\表\\ro.xml", "keep", true);
  env.PutFile("C:\\out\\a.xml", "a");

  const struct {
    const char* path;
    int mode;
    bool ok;
  } cases[] = {
      {"C:\\", 6, true},
      {"C:\\out\\表", 2, true},
      {"..\\OUT\\a.xml", 0, false},
      {"a.xml", 6, true},
      {"C:\\out\\.\\x\\..\\a.xml", 2, true},
      {"表\\ro.xml", 4, true},
      {"表\\ro.xml", 2, false},
      {"D:\\", 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.ok, env.Access(c.path, c.mode).ok()) << c.path << c.mode;
  }

  EXPECT_EQ("Permission denied", Opens(env, "表\\ro.xml", OpenMode::Write).reason());
  EXPECT_FALSE(Opens(env, "C:\\out", OpenMode::Read));
  EXPECT_FALSE(env.RemoveDirectory("C:\\out"));  // not empty
  EXPECT_EQ(1u, env.GetStatus("a.xml")->size);
  EXPECT_TRUE(env.GetStatus("C:\\out\\表")->isDirectory);
  EXPECT_EQ("a", ContentOf(env, "C:\\out\\a.xml"));
  EXPECT_EQ(DriveType::Fixed, env.GetDriveType("c:\\"));
  EXPECT_EQ(DriveType::NoRootDir, env.GetDriveType("D:\\"));
}

// Replacing through the generic path: the target is the old or the whole
// new content, refusals come before anything is written, and no temporary
// file stays.
TEST(MemEnv, ReplacingLeavesOldOrNewAndNoTemporary) {
  MemEnv env;
  env.CreateDirectory("C:\\out");
  env.CreateDirectory("C:\\out\\dir.xml");
  env.PutFile("C:\\out\\a.xml", "old");
  env.PutFile("C:\\out\\ro.xml", "ro", true);
  const std::set<std::string> before = env.Entries();

  EXPECT_FALSE(OpensReplacing(env, "C:\\out\\dir.xml"));
  EXPECT_FALSE(OpensReplacing(env, "C:\\out\\ro.xml"));
  EXPECT_FALSE(OpensReplacing(env, "C:\\none\\a.xml"));
  {
    FaultEnv fault(env);
    fault.FailWritesAfterBytes(2);
    EXPECT_FALSE(WriteFileReplacing(fault, "C:\\out\\a.xml", "new"));
  }
  {
    FaultEnv fault(env);
    fault.FailReplace();
    EXPECT_FALSE(WriteFileReplacing(fault, "C:\\out\\a.xml", "new"));
  }
  EXPECT_EQ(before, env.Entries());
  EXPECT_EQ("old", env.FileContent("C:\\out\\a.xml"));

  EXPECT_TRUE(WriteFileReplacing(env, "C:\\out\\a.xml", "new"));
  EXPECT_EQ(before, env.Entries());
  EXPECT_EQ("new", env.FileContent("C:\\out\\a.xml"));
}

}  // namespace
}  // namespace platform
