// What every Env does alike, run over each Env: the in-memory one and the
// POSIX one. Another Env joins with a world of its own in EnvWorlds below.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "env_calls.h"
#include "host/env.h"
#include "host/fault_env.h"
#include "host/mem_env.h"
#include "host/posix/posix_env.h"
#include "temp_dir.h"

namespace platform {
namespace {

using platform_test::ContentOf;
using platform_test::Opens;
using platform_test::TempDir;

// An Env with a fixed drive C: whose root exists and is the current folder,
// with what only its maker can do: put a read-only file and list every folder
// and file on C:.
class MemEnvWorld {
 public:
  static constexpr const char* kName = "MemEnv";
  Env& env() { return env_; }
  void PutFile(const std::string& path, const std::string& content, bool readOnly) {
    env_.PutFile(path, content, readOnly);
  }
  // "C:\A\B" for every folder and file below the root.
  std::set<std::string> Entries() {
    std::set<std::string> entries = env_.Entries();
    entries.erase("C:\\");
    return entries;
  }

 private:
  MemEnv env_;
};

class PosixEnvWorld {
 public:
  static constexpr const char* kName = "PosixEnv";
  PosixEnvWorld() : env_(PathMapper({{'C', DriveType::Fixed, tmp_.path()}}, {}), tmp_ / "p", "") {
    EXPECT_TRUE(env_.SetCurrentDirectory("C:\\"));
  }
  Env& env() { return env_; }
  void PutFile(const std::string& path, const std::string& content, bool readOnly) {
    ASSERT_TRUE(WriteFileReplacing(env_, path, content));
    // No write bit for anyone is the read-only attribute on this host.
    if (readOnly) {
      ASSERT_EQ(0, ::chmod(env_.ToHost(path)->c_str(), 0444));
    }
  }
  std::set<std::string> Entries() {
    std::set<std::string> entries;
    for (const auto& e : std::filesystem::recursive_directory_iterator(tmp_.path())) {
      entries.insert(env_.WindowsFormOf(e.path().string()).value_or("?" + e.path().string()));
    }
    return entries;
  }

 private:
  TempDir tmp_;
  PosixEnv env_;
};

template <typename World>
class EnvContract : public ::testing::Test {
 protected:
  Env& env() { return world_.env(); }
  void PutFile(const std::string& path, const std::string& content, bool readOnly = false) {
    world_.PutFile(path, content, readOnly);
  }
  std::set<std::string> Entries() { return world_.Entries(); }

  World world_;
};

using EnvWorlds = ::testing::Types<MemEnvWorld, PosixEnvWorld>;

struct WorldName {
  template <typename World>
  static std::string GetName(int) {
    return World::kName;
  }
};

TYPED_TEST_SUITE(EnvContract, EnvWorlds, WorldName);

// A folder passes every mode: only that it exists is asked. A read-only
// file refuses writing only.
TYPED_TEST(EnvContract, AccessModes) {
  Env& env = this->env();
  ASSERT_TRUE(env.CreateDirectory("C:\\out"));
  this->PutFile("C:\\out\\a.xml", "a");
  this->PutFile("C:\\out\\ro.xml", "ro", true);
  const struct {
    const char* path;
    int mode;
    const char* reason;  // empty for success
  } cases[] = {
      {"C:\\", 6, ""},
      {"C:\\out", 0, ""},
      {"C:\\out", 2, ""},
      {"C:\\out", 6, ""},
      {"C:\\out\\a.xml", 0, ""},
      {"C:\\out\\a.xml", 2, ""},
      {"C:\\out\\a.xml", 4, ""},
      {"C:\\out\\a.xml", 6, ""},
      {"C:\\out\\ro.xml", 0, ""},
      {"C:\\out\\ro.xml", 4, ""},
      {"C:\\out\\ro.xml", 2, "Permission denied"},
      {"C:\\out\\ro.xml", 6, "Permission denied"},
      {"C:\\out\\none", 0, "No such file or directory"},
      {"C:\\none\\a.xml", 4, "No such file or directory"},
  };
  for (const auto& c : cases) {
    Status s = env.Access(c.path, c.mode);
    EXPECT_EQ(c.reason, s.reason()) << c.path << " " << c.mode;
    EXPECT_EQ(*c.reason == '\0', s.ok()) << c.path << " " << c.mode;
  }
}

TYPED_TEST(EnvContract, Folders) {
  Env& env = this->env();
  EXPECT_TRUE(env.CreateDirectory("C:\\out"));
  EXPECT_EQ("File exists", env.CreateDirectory("C:\\out").reason());
  EXPECT_EQ("No such file or directory", env.CreateDirectory("C:\\no\\deeper").reason());
  EXPECT_TRUE(env.IsDirectory("C:\\out"));
  EXPECT_TRUE(env.GetStatus("C:\\out")->isDirectory);
  this->PutFile("C:\\out\\a.xml", "abc");
  EXPECT_EQ(3u, env.GetStatus("C:\\out\\a.xml")->size);
  EXPECT_FALSE(env.GetStatus("C:\\out\\a.xml")->isDirectory);
  EXPECT_FALSE(env.GetStatus("C:\\out\\none"));
  EXPECT_FALSE(env.IsDirectory("C:\\out\\a.xml"));
  EXPECT_EQ("File exists", env.CreateDirectory("C:\\out\\a.xml").reason());
  EXPECT_EQ("Directory not empty", env.RemoveDirectory("C:\\out").reason());
  EXPECT_TRUE(env.DeleteFile("C:\\out\\a.xml"));
  EXPECT_EQ("No such file or directory", env.DeleteFile("C:\\out\\a.xml").reason());
  EXPECT_TRUE(env.RemoveDirectory("C:\\out"));
  EXPECT_EQ("No such file or directory", env.RemoveDirectory("C:\\out").reason());
  EXPECT_EQ(std::set<std::string>{}, this->Entries());
}

// Write creates or truncates; Read and ReadWrite want an existing file and
// start at its beginning; a folder is no file.
TYPED_TEST(EnvContract, OpenModes) {
  Env& env = this->env();
  ASSERT_TRUE(env.CreateDirectory("C:\\out"));
  std::unique_ptr<File> file;
  ASSERT_TRUE(env.Open("C:\\out\\a.txt", OpenMode::Write, &file));
  EXPECT_TRUE(file->Write("hello", 5));
  EXPECT_TRUE(file->Close());
  EXPECT_TRUE(file->Close());
  EXPECT_EQ("hello", ContentOf(env, "C:\\out\\a.txt"));

  ASSERT_TRUE(env.Open("C:\\out\\a.txt", OpenMode::ReadWrite, &file));
  char got[2] = {};
  std::size_t n = 0;
  EXPECT_TRUE(file->Read(got, 1, &n));
  EXPECT_EQ(1u, n);
  EXPECT_EQ('h', got[0]);
  EXPECT_TRUE(file->Write("E", 1));  // where the reading stopped
  EXPECT_TRUE(file->Close());
  EXPECT_EQ("hEllo", ContentOf(env, "C:\\out\\a.txt"));

  ASSERT_TRUE(env.Open("C:\\out\\a.txt", OpenMode::Write, &file));
  EXPECT_TRUE(file->Write("hi", 2));
  EXPECT_TRUE(file->Close());
  EXPECT_EQ("hi", ContentOf(env, "C:\\out\\a.txt"));

  ASSERT_TRUE(env.Open("C:\\out\\a.txt", OpenMode::Read, &file));
  EXPECT_TRUE(file->Read(got, 2, &n));
  EXPECT_EQ(2u, n);
  EXPECT_TRUE(file->Read(got, 2, &n));
  EXPECT_EQ(0u, n);  // the end
  EXPECT_TRUE(file->Close());

  this->PutFile("C:\\out\\ro.txt", "ro", true);
  const struct {
    const char* path;
    OpenMode mode;
    const char* reason;
  } refused[] = {
      {"C:\\out\\none", OpenMode::Read, "No such file or directory"},
      {"C:\\out\\none", OpenMode::ReadWrite, "No such file or directory"},
      {"C:\\none\\a.txt", OpenMode::Write, "No such file or directory"},
      {"C:\\out", OpenMode::Read, "Is a directory"},
      {"C:\\out", OpenMode::Write, "Is a directory"},
      {"C:\\out\\ro.txt", OpenMode::Write, "Permission denied"},
      {"C:\\out\\ro.txt", OpenMode::ReadWrite, "Permission denied"},
  };
  for (const auto& c : refused) {
    ASSERT_TRUE(file);  // still the last one opened: a failed Open leaves none
    EXPECT_EQ(c.reason, env.Open(c.path, c.mode, &file).reason()) << c.path;
    EXPECT_FALSE(file) << c.path;
    ASSERT_TRUE(env.Open("C:\\out\\a.txt", OpenMode::Read, &file));
  }
  EXPECT_TRUE(Opens(env, "C:\\out\\ro.txt", OpenMode::Read));
  EXPECT_EQ("ro", ContentOf(env, "C:\\out\\ro.txt"));
  EXPECT_EQ((std::set<std::string>{"C:\\out", "C:\\out\\a.txt", "C:\\out\\ro.txt"}),
            this->Entries());
}

// Until a Commit the target stays as it was, and the temporary file goes
// with the replacing file, closed or not.
TYPED_TEST(EnvContract, ReplacingFileCommitsOrRollsBackWithoutLeftovers) {
  Env& env = this->env();
  ASSERT_TRUE(env.CreateDirectory("C:\\out"));
  this->PutFile("C:\\out\\a.xml", "old");
  const std::set<std::string> before = this->Entries();
  for (bool close : {false, true}) {
    {
      std::unique_ptr<ReplacingFile> file;
      ASSERT_TRUE(env.CreateReplacing("C:\\out\\a.xml", &file));
      EXPECT_TRUE(file->Write("half", 4));
      if (close) {
        EXPECT_TRUE(file->Close());
      }
      EXPECT_EQ(before.size() + 1, this->Entries().size());  // the temporary, beside it
    }
    EXPECT_EQ(before, this->Entries()) << close;
    EXPECT_EQ("old", ContentOf(env, "C:\\out\\a.xml")) << close;
  }
  {
    std::unique_ptr<ReplacingFile> file;
    ASSERT_TRUE(env.CreateReplacing("C:\\out\\b.xml", &file));
    EXPECT_TRUE(file->Write("b", 1));
  }
  EXPECT_EQ(before, this->Entries());  // a new target is not made without a Commit
  {
    std::unique_ptr<ReplacingFile> file;
    ASSERT_TRUE(env.CreateReplacing("C:\\out\\a.xml", &file));
    EXPECT_TRUE(file->Write("new", 3));
    EXPECT_TRUE(file->Commit());
    EXPECT_TRUE(file->Commit());
    ASSERT_TRUE(env.CreateReplacing("C:\\out\\b.xml", &file));
    EXPECT_TRUE(file->Write("b", 1));
    EXPECT_TRUE(file->Commit());
  }
  EXPECT_EQ("new", ContentOf(env, "C:\\out\\a.xml"));
  EXPECT_EQ("b", ContentOf(env, "C:\\out\\b.xml"));
  EXPECT_EQ((std::set<std::string>{"C:\\out", "C:\\out\\a.xml", "C:\\out\\b.xml"}),
            this->Entries());
}

// What could not be opened for writing in place is refused at once, before
// anything is written.
TYPED_TEST(EnvContract, ReplacingFileRefusesAtOpen) {
  Env& env = this->env();
  ASSERT_TRUE(env.CreateDirectory("C:\\out"));
  ASSERT_TRUE(env.CreateDirectory("C:\\out\\dir.xml"));
  this->PutFile("C:\\out\\ro.xml", "keep", true);
  const std::set<std::string> before = this->Entries();
  const struct {
    const char* target;
    const char* reason;
  } cases[] = {
      {"C:\\out\\dir.xml", "Is a directory"},
      {"C:\\out\\ro.xml", "Permission denied"},
      {"C:\\out\\none\\a.xml", "No such file or directory"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<ReplacingFile> file;
    EXPECT_EQ(c.reason, env.CreateReplacing(c.target, &file).reason()) << c.target;
    EXPECT_FALSE(file) << c.target;
    EXPECT_EQ(before, this->Entries()) << c.target;
  }
  EXPECT_EQ("keep", ContentOf(env, "C:\\out\\ro.xml"));
}

// Whichever step of a replacement fails, the target is the old content and
// no temporary file stays.
TYPED_TEST(EnvContract, FailedReplacementLeavesTheOldFile) {
  Env& env = this->env();
  this->PutFile("C:\\s.env", "old");
  const std::set<std::string> before = this->Entries();
  const struct {
    const char* what;
    void (*choose)(FaultEnv&);
  } faults[] = {
      {"write", [](FaultEnv& f) { f.FailWritesAfterBytes(3); }},
      {"replace", [](FaultEnv& f) { f.FailReplace(); }},
      {"open", [](FaultEnv& f) { f.FailOpenForWrite("s.env"); }},
  };
  for (const auto& fault : faults) {
    FaultEnv faulty(env);
    fault.choose(faulty);
    EXPECT_EQ("a fault chosen by STMTLINK_FAULTS",
              WriteFileReplacing(faulty, "C:\\s.env", "new content").reason())
        << fault.what;
    EXPECT_EQ("old", ContentOf(env, "C:\\s.env")) << fault.what;
    EXPECT_EQ(before, this->Entries()) << fault.what;
  }
  EXPECT_TRUE(WriteFileReplacing(env, "C:\\s.env", "new content"));
  EXPECT_EQ("new content", ContentOf(env, "C:\\s.env"));
  EXPECT_EQ(before, this->Entries());
}

// A lock excludes a second one on the same path until it goes; its lock
// file stays.
TYPED_TEST(EnvContract, LockExcludes) {
  Env& env = this->env();
  std::unique_ptr<FileLock> first, second, other;
  ASSERT_TRUE(env.LockFile("C:\\s.env", 1000, &first));
  EXPECT_EQ("still locked by another run after 30 ms",
            env.LockFile("C:\\s.env", 30, &second).reason());
  EXPECT_FALSE(second);
  EXPECT_TRUE(env.LockFile("C:\\other.env", 30, &other));
  first.reset();
  EXPECT_TRUE(env.LockFile("C:\\s.env", 30, &second));
  EXPECT_EQ((std::set<std::string>{"C:\\other.env.lock", "C:\\s.env.lock"}), this->Entries());
  EXPECT_EQ("No such file or directory", env.LockFile("C:\\none\\s.env", 30, &first).reason());
}

// "." and ".." are resolved by name, never above the root; relative paths
// go from the current folder, "\..." from its drive's root.
TYPED_TEST(EnvContract, DotsAndRelativePaths) {
  Env& env = this->env();
  ASSERT_TRUE(env.CreateDirectory("C:\\out"));
  this->PutFile("C:\\out\\a.xml", "a");
  for (const char* path : {"C:\\out\\.\\x\\..\\a.xml", "C:\\..\\..\\out\\a.xml", "C:\\out\\\\a.xml",
                           "C:/out/a.xml", "out\\a.xml", "\\out\\a.xml"}) {
    EXPECT_EQ("a", ContentOf(env, path)) << path;
  }
  ASSERT_TRUE(env.SetCurrentDirectory("out"));
  EXPECT_EQ("C:\\out", env.GetCurrentDirectory());
  for (const char* path : {"a.xml", ".\\a.xml", "..\\out\\a.xml", "\\out\\a.xml"}) {
    EXPECT_EQ("a", ContentOf(env, path)) << path;
  }
  EXPECT_FALSE(ContentOf(env, "..\\..\\a.xml"));  // C:\a.xml
  // "C:x" goes from the current folder when it is on C:.
  EXPECT_EQ("a", ContentOf(env, "C:a.xml"));
  EXPECT_EQ("a", ContentOf(env, "c:..\\out\\a.xml"));
  EXPECT_FALSE(env.SetCurrentDirectory("C:\\none"));
  EXPECT_FALSE(env.SetCurrentDirectory("a.xml"));
  EXPECT_EQ("C:\\out", env.GetCurrentDirectory());
  ASSERT_TRUE(env.SetCurrentDirectory("..\\..\\.."));
  EXPECT_EQ("C:\\", env.GetCurrentDirectory());
}

// "C:\a\" means a folder: the folder a is, the file a is not.
TYPED_TEST(EnvContract, TrailingBackslashNamesAFolder) {
  Env& env = this->env();
  this->PutFile("C:\\a.xml", "a");
  EXPECT_FALSE(env.GetStatus("C:\\a.xml\\"));
  EXPECT_FALSE(env.IsDirectory("C:\\a.xml\\"));
  EXPECT_EQ("Not a directory", env.Access("C:\\a.xml\\", 0).reason());
  EXPECT_EQ("Not a directory", Opens(env, "C:\\a.xml\\", OpenMode::Read).reason());
  EXPECT_EQ("Not a directory", Opens(env, "C:\\a.xml\\", OpenMode::ReadWrite).reason());
  EXPECT_EQ("Is a directory", Opens(env, "C:\\a.xml\\", OpenMode::Write).reason());
  EXPECT_EQ("Is a directory", Opens(env, "C:\\b.xml\\", OpenMode::Write).reason());
  EXPECT_EQ("Not a directory", env.DeleteFile("C:\\a.xml\\").reason());
  EXPECT_EQ("a", ContentOf(env, "C:\\a.xml"));
  EXPECT_EQ(std::set<std::string>{"C:\\a.xml"}, this->Entries());
  ASSERT_TRUE(env.DeleteFile("C:\\a.xml"));

  ASSERT_TRUE(env.CreateDirectory("C:\\out\\"));
  EXPECT_TRUE(env.IsDirectory("C:\\out\\"));
  EXPECT_TRUE(env.Access("C:\\out\\", 6));
  ASSERT_TRUE(env.SetCurrentDirectory("C:\\out\\"));
  EXPECT_EQ("C:\\out", env.GetCurrentDirectory());
  EXPECT_TRUE(env.RemoveDirectory("\\out\\"));
  EXPECT_EQ(std::set<std::string>{}, this->Entries());
}

TYPED_TEST(EnvContract, DriveLettersInEitherCase) {
  Env& env = this->env();
  ASSERT_TRUE(env.CreateDirectory("c:\\out"));
  this->PutFile("C:\\out\\a.xml", "a");
  EXPECT_EQ("a", ContentOf(env, "c:\\out\\a.xml"));
  EXPECT_EQ(DriveType::Fixed, env.GetDriveType("c:\\"));
  EXPECT_EQ(DriveType::NoRootDir, env.GetDriveType("q:\\"));
  EXPECT_FALSE(env.Access("q:\\", 0));
  ASSERT_TRUE(env.SetCurrentDirectory("c:\\OUT\\..\\out"));
  EXPECT_EQ("C:\\out", env.GetCurrentDirectory());
  EXPECT_EQ((std::set<std::string>{"C:\\out", "C:\\out\\a.xml"}), this->Entries());
}

// 表 and ソ end in the byte of a backslash, which is no separator there.
TYPED_TEST(EnvContract, DoubleByteNamesWithABackslashTrailByte) {
  Env& env = this->env();
  ASSERT_TRUE(env.CreateDirectory("C:\\表"));
  ASSERT_TRUE(env.CreateDirectory("C:\\表\\ソ\\"));
  ASSERT_TRUE(WriteFileReplacing(env, "C:\\表\\ソ\\表", "x"));
  EXPECT_EQ("x", ContentOf(env, "C:\\表\\ソ\\表"));
  EXPECT_TRUE(env.IsDirectory("C:\\表\\"));
  EXPECT_FALSE(env.IsDirectory("C:\\表\\ソ\\表"));
  ASSERT_TRUE(env.SetCurrentDirectory("C:\\表\\ソ"));
  EXPECT_EQ("C:\\表\\ソ", env.GetCurrentDirectory());
  EXPECT_EQ("x", ContentOf(env, "表"));
  EXPECT_EQ("x", ContentOf(env, "..\\ソ\\表"));
  EXPECT_EQ("Directory not empty", env.RemoveDirectory("C:\\表\\ソ").reason());
  EXPECT_EQ((std::set<std::string>{"C:\\表", "C:\\表\\ソ", "C:\\表\\ソ\\表"}), this->Entries());
}

}  // namespace
}  // namespace platform
