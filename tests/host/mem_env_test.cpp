/*
 * Checks MemEnv, an Env held wholly in memory: creating folders, relative paths against its
 * current folder, read-only files placed with PutFile, the access test, opening, removal, status
 * and drive types.
 */
#include "host/mem_env.h"

#include <gtest/gtest.h>

#include "env_calls.h"

namespace platform {
namespace {

using platform_test::ContentOf;
using platform_test::Opens;

TEST(MemEnv, FoldersFilesAndTheAccessTest) {
  MemEnv env;
  EXPECT_TRUE(env.CreateDirectory("C:\\out"));
  EXPECT_EQ("File exists", env.CreateDirectory("C:\\out").reason());
  // Fails because C:\no does not exist; only one level is created per call.
  EXPECT_FALSE(env.CreateDirectory("C:\\no\\deeper"));
  EXPECT_TRUE(env.SetCurrentDirectory("C:\\out"));
  // Relative to C:\out, and the trailing separator is accepted.
  EXPECT_TRUE(env.CreateDirectory("表\\"));
  env.PutFile("C:\\out\\表\\ro.xml", "keep", true);
  env.PutFile("C:\\out\\a.xml", "a");

  // Mode 0 tests existence, 2 write, 4 read and 6 both. Folders pass 2 and 6, and ro.xml passes 4
  // but not 2.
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

}  // namespace
}  // namespace platform
