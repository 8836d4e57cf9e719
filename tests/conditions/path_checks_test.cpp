/*
 * Checks the CP932 path helpers and the Env-backed folder operations. The pure helpers add a
 * trailing backslash within a byte capacity, reduce a path to its folder, split it into folder,
 * file, drive and rest, and vet its characters. Each is fed characters whose second byte equals
 * '\\' or '|', so a helper that scans single bytes would fail. The host tests rely on HostTest's
 * drive map to accept or refuse drives by type. They create folder trees, remove on failure only
 * the levels that call made, and remove created folders up to an optional stop folder.
 */
#include "conditions/path_checks.h"

#include "fixture.h"

namespace {

namespace fs = std::filesystem;

using cnd_test::HostTest;

// 表 and ソ end in the byte 0x5C; ポ ends in 0x7C ('|').
const std::string kHyo = std::string("表");
const std::string kSo = std::string("ソ");
const std::string kPo = std::string("ポ");

// The later cases depend on these exact bytes, so a build whose literals are not CP932 stops here.
TEST(PathChecksTrailBytes, SampleCharactersHaveTheTrailBytes) {
  ASSERT_EQ(kHyo, "\x95\x5C");
  ASSERT_EQ(kSo, "\x83\x5C");
  ASSERT_EQ(kPo, "\x83\x7C");
}

TEST(PathChecks, AddTrailingBackslash) {
  // capacity is the buffer size in bytes, counting the terminating zero.
  struct Case {
    std::string in;
    std::size_t capacity;
    bool ok;
    std::string out;
  };
  // Worked limit: "C:\\ab" is 5 bytes and needs 6 with the backslash plus 1 for the terminator. A
  // capacity of 6 fails and leaves the text unchanged, while 7 succeeds.
  const Case cases[] = {
      {"C:\\a", 261, true, "C:\\a\\"},
      {"C:\\a\\", 261, true, "C:\\a\\"},
      {"C:\\" + kHyo, 261, true, "C:\\" + kHyo + "\\"},  // a trail byte is no backslash
      {"C:\\" + kSo + "\\", 261, true, "C:\\" + kSo + "\\"},
      {"", 261, false, ""},
      {"C:\\ab", 6, false, "C:\\ab"},  // 5 bytes: no room left within 6
      {"C:\\ab", 7, true, "C:\\ab\\"},
      {"C:\\ab\\", 6, true, "C:\\ab\\"},  // nothing to add
  };
  for (const Case& c : cases) {
    std::string path = c.in;
    EXPECT_EQ(AddTrailingBackslash(path, c.capacity), c.ok) << c.in;
    EXPECT_EQ(path, c.out) << c.in;
  }
}

// ReduceToFolder keeps everything up to the last separator and always ends in a backslash. It
// fails, leaving the text unchanged, only when there is no drive.
TEST(PathChecks, ReduceToFolder) {
  struct Case {
    std::string in;
    bool ok;
    std::string out;
  };
  // "C:a.xml" gains a root backslash, so "C:\\" results. A '/' ends the folder part as well, and a
  // backslash is still added after it.
  const Case cases[] = {
      {"C:\\out\\a.xml", true, "C:\\out\\"},
      {"C:\\out\\", true, "C:\\out\\"},
      {"C:\\" + kHyo + "\\a.xml", true, "C:\\" + kHyo + "\\"},
      {"C:\\" + kHyo, true, "C:\\"},
      {"C:\\a/b.xml", true, "C:\\a/\\"},
      {"C:a.xml", true, "C:\\"},
      {"C:", true, "C:"},
      {"a.xml", false, "a.xml"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    std::string path = c.in;
    EXPECT_EQ(ReduceToFolder(path), c.ok) << c.in;
    EXPECT_EQ(path, c.out) << c.in;
  }
}

TEST(PathChecks, PartsOfAPath) {
  struct Case {
    std::string path, folder, file, drive, afterDrive;
  };
  // A drive-relative "C:a.xml" has no folder part, and its file part is the whole text. The drive
  // and after-drive parts still split at the colon.
  const Case cases[] = {
      {"C:\\out\\a.xml", "C:\\out\\", "a.xml", "C:", "\\out\\a.xml"},
      {"C:\\out\\", "C:\\out\\", "", "C:", "\\out\\"},
      {"C:a.xml", "", "C:a.xml", "C:", "a.xml"},
      {"a.xml", "", "a.xml", "", "a.xml"},
      {"C:\\" + kHyo, "C:\\", kHyo, "C:", "\\" + kHyo},
      {"C:\\" + kSo + "\\" + kHyo + ".xml", "C:\\" + kSo + "\\", kHyo + ".xml",
       "C:", "\\" + kSo + "\\" + kHyo + ".xml"},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FolderPartOf(c.path), c.folder) << c.path;
    EXPECT_EQ(FileNamePartOf(c.path), c.file) << c.path;
    EXPECT_EQ(DrivePartOf(c.path), c.drive) << c.path;
    EXPECT_EQ(AfterDrivePartOf(c.path), c.afterDrive) << c.path;
  }
}

TEST(PathChecks, PathCharacters) {
  struct Case {
    std::string path;
    bool ok;
  };
  // A doubled backslash is refused except as the leading pair of a UNC path. The characters / : ,
  // ; * ? " < > | are refused anywhere past the drive, and a space is allowed.
  const Case cases[] = {
      {"C:\\out\\a.xml", true},
      {"C:\\out\\\\a.xml", false},
      {"\\\\SRV\\SHARE\\a.xml", true},
      {"\\\\SRV\\\\SHARE\\a.xml", false},
      {"\\\\SRV\\SHARE\\\\a.xml", false},
      {"C:\\" + kHyo + "\\a.xml", true},  // 0x5C 0x5C, but the first is a trail byte
      {"C:\\" + kSo + "\\" + kSo + "\\a.xml", true},
      {"C:\\" + kPo + ".xml", true},  // 0x7C as a trail byte is no '|'
      {"C:\\a/b.xml", false},
      {"C:\\a:b.xml", false},  // a second colon
      {"C:\\a,b.xml", false},
      {"C:\\a;b.xml", false},
      {"C:\\a*.xml", false},
      {"C:\\a?.xml", false},
      {"C:\\a\"b.xml", false},
      {"C:\\a>b.xml", false},
      {"C:\\a<b.xml", false},
      {"C:\\a|b.xml", false},
      {"a,b.xml", false},  // no drive: the whole text is checked
      {"\\\\SRV\\SHARE\\a;b.xml", false},
      {"C:\\out\\a b.xml", true},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckPathCharacters(c.path), c.ok) << c.path;
}

class PathHostTest : public HostTest {};

// Drive letters match in either case. A UNC path passes only when its share is mapped and the
// share name is followed by a backslash.
TEST_F(PathHostTest, OutputDriveByTypeAndShare) {
  struct Case {
    std::string path;
    bool ok;
  };
  // F and R pass as removable and remote. Z has no mapping and still passes here. D, E and G are
  // refused by their drive type.
  const Case cases[] = {
      {"C:\\out\\a.xml", true},
      {"c:\\out\\a.xml", true},
      {"D:\\a.xml", false},  // CD-ROM
      {"E:\\a.xml", false},  // RAM disk
      {"G:\\a.xml", false},  // unknown type
      {"F:\\a.xml", true},   // removable, root accessible
      {"R:\\a.xml", true},   // remote
      {"Z:\\a.xml", true},   // no volume behind the letter: met later
      {"1:\\a.xml", false},
      {"", false},
      {"C:\\out\\\\a.xml", false},
      {"\\\\SRV\\SHARE\\a.xml", true},
      {"\\\\srv\\share\\sub\\a.xml", true},
      {"\\\\SRV\\a.xml", false},         // directly under the server: no share
      {"\\\\SRV\\OTHER\\a.xml", false},  // no such share
      {"\\\\SRV\\SHARE", false},         // the share name is not ended
  };
  for (const Case& c : cases) EXPECT_EQ(CheckOutputDrive(*env_, c.path), c.ok) << c.path;
}

TEST_F(PathHostTest, UsableDriveLetters) {
  // The letter is accepted in either case.
  EXPECT_TRUE(IsUsableDrive(*env_, 'C', 6));
  EXPECT_TRUE(IsUsableDrive(*env_, 'c', 6));
  EXPECT_FALSE(IsUsableDrive(*env_, 'd', 0));
  // An unmapped letter such as Q is still accepted.
  EXPECT_TRUE(IsUsableDrive(*env_, 'Q', 6));
  // Characters outside A to Z are refused, such as '@' here and a CP932 lead byte on the next
  // line.
  EXPECT_FALSE(IsUsableDrive(*env_, '@', 6));
  EXPECT_FALSE(IsUsableDrive(*env_, '\x95', 6));
}

// Only the folder part is tested. A missing file name after an existing folder still passes.
TEST_F(PathHostTest, ExistingFolderTestsTheFolderPart) {
  MakeDirOnC("out");
  EXPECT_TRUE(IsExistingFolder(*env_, "C:\\out\\"));
  EXPECT_TRUE(IsExistingFolder(*env_, "C:\\out\\missing.xml"));
  EXPECT_FALSE(IsExistingFolder(*env_, "C:\\nothere\\a.xml"));
}

TEST_F(PathHostTest, CreatesTheMissingLevel) {
  MakeDirOnC("out");
  // Only the missing last level needs creating here, because "out" already exists.
  ASSERT_TRUE(CreateFolderTree(*env_, std::string("C:\\out\\2006\\")));
  EXPECT_TRUE(DirOnC("out/2006"));
}

TEST_F(PathHostTest, CreatesEveryLevelWithTrailByteNames) {
  // Each level name ends in a 0x5C trail byte, which must not be taken for a separator.
  ASSERT_TRUE(CreateFolderTree(*env_, std::string("C:\\out\\表\\ソ\\")));
  EXPECT_TRUE(DirOnC("out/表/ソ"));
  // A file part after the last backslash is not a level.
  ASSERT_TRUE(CreateFolderTree(*env_, std::string("C:\\x\\表\\決算.xml")));
  // The level before the file part is created, and the file itself is not.
  EXPECT_TRUE(DirOnC("x/表"));
  EXPECT_FALSE(fs::exists(OnC("x/表/決算.xml")));
}

TEST_F(PathHostTest, FailedCreationRemovesOnlyWhatItCreated) {
  MakeDirOnC("keep");
  // Creation fails at the level whose path contains "\\c\\", after "a" and "b" have been created.
  env_->FailCreateDirectory("\\c\\");
  EXPECT_FALSE(CreateFolderTree(*env_, "C:\\keep\\a\\b\\c\\"));
  // The level that existed before the call survives, while the levels the call made are removed
  // again.
  EXPECT_TRUE(DirOnC("keep"));
  EXPECT_FALSE(fs::exists(OnC("keep/a")));

  // With nothing there beforehand, the rollback removes the whole new tree from "a" down.
  EXPECT_FALSE(CreateFolderTree(*env_, "C:\\a\\b\\c\\"));
  EXPECT_FALSE(fs::exists(OnC("a")));
}

TEST_F(PathHostTest, FailedCreationRemovesALevelNamedTwice) {
  // "a\\" names the level just created again; it is still this call's own.
  env_->FailCreateDirectory("\\c\\");
  // The empty level between the doubled backslashes names "a" again, and "a" is still removed as
  // this call's own.
  EXPECT_FALSE(CreateFolderTree(*env_, "C:\\a\\\\b\\c\\"));
  EXPECT_FALSE(fs::exists(OnC("a")));
}

TEST_F(PathHostTest, FolderCreationRefusals) {
  // An empty path and a path with no root are refused before anything is created.
  EXPECT_FALSE(CreateFolderTree(*env_, ""));
  EXPECT_FALSE(CreateFolderTree(*env_, "out\\"));  // no root
  EXPECT_FALSE(fs::exists(OnC("out")));
}

TEST_F(PathHostTest, FolderLengthLimit) {
  // "C:\" + 5 levels of 50 bytes and their backslashes = 258 bytes.
  std::string folder = "C:\\";
  // The same levels in host form, with '/' separators, for checking the result on disk.
  std::string hostRel;
  for (char c : std::string("abcde")) {
    folder += std::string(50, c) + "\\";
    hostRel += std::string(50, c) + "/";
  }
  // Worked length: "C:\\" is 3 bytes and five levels of 50 bytes plus a backslash add 255, giving
  // 258. Adding "x\\" gives 260, and "xy\\" gives 261.
  const std::string at260 = folder + "x\\";   // 260 bytes with its backslash
  const std::string at261 = folder + "xy\\";  // 261
  ASSERT_EQ(at260.size(), 260u);
  // A 261-byte path is refused before any level is made, as the absent "aaaaa" shows.
  EXPECT_FALSE(CreateFolderTree(*env_, at261));
  EXPECT_FALSE(fs::exists(OnC("aaaaa")));
  // 260 bytes is the largest length accepted, and every level is created.
  EXPECT_TRUE(CreateFolderTree(*env_, at260));
  EXPECT_TRUE(DirOnC(hostRel + "x"));
}

TEST_F(PathHostTest, RemoveCreatedFolders) {
  MakeDirOnC("r1/r2/r3");
  const std::string stop = "C:\\r1\\";
  // Without a stop folder only the deepest existing level goes.
  EXPECT_TRUE(RemoveCreatedFolders(*env_, "C:\\r1\\r2\\r3\\gone\\a.xml", nullptr));
  // "gone" and the file part do not exist, so r3 is the deepest existing level and the only one
  // removed.
  EXPECT_FALSE(fs::exists(OnC("r1/r2/r3")));
  EXPECT_TRUE(DirOnC("r1/r2"));

  MakeDirOnC("r1/r2/r3");
  const std::string otherCase = "c:\\R1\\";
  // The stop folder matches regardless of letter case: the levels below "r1" go and "r1" stays.
  EXPECT_TRUE(RemoveCreatedFolders(*env_, "C:\\r1\\r2\\r3\\", &otherCase));
  EXPECT_FALSE(fs::exists(OnC("r1/r2")));
  EXPECT_TRUE(DirOnC("r1"));

  MakeDirOnC("r1/r2");
  const std::string notAPrefix = "C:\\q\\";
  // A stop folder that is not a prefix of the path, or is on another drive, makes the call fail
  // and remove nothing.
  EXPECT_FALSE(RemoveCreatedFolders(*env_, "C:\\r1\\r2\\", &notAPrefix));
  EXPECT_TRUE(DirOnC("r1/r2"));
  const std::string otherDrive = "D:\\r1\\";
  EXPECT_FALSE(RemoveCreatedFolders(*env_, "C:\\r1\\r2\\", &otherDrive));
  EXPECT_TRUE(DirOnC("r1/r2"));
  // With a matching stop folder only the levels below it are removed.
  EXPECT_TRUE(RemoveCreatedFolders(*env_, "C:\\r1\\r2\\", &stop));
  EXPECT_FALSE(fs::exists(OnC("r1/r2")));
}

TEST_F(PathHostTest, RemoveStepsOverTrailByteNames) {
  MakeDirOnC("表/ソ");
  const std::string root = "C:\\";
  // The stop folder is the root, so both levels with trail-byte names are removed, and the walk up
  // does not split them at their 0x5C bytes.
  EXPECT_TRUE(RemoveCreatedFolders(*env_, std::string("C:\\表\\ソ\\"), &root));
  EXPECT_FALSE(fs::exists(OnC("表")));
}

}  // namespace
