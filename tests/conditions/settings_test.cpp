/*
 * Checks how ClCondDlg keeps each user's conditions in a per-edition settings file inside the
 * engine's settings folder. Each key gets one line "user/data:start/end/kind/path", and a Cedar
 * key has the selection number between user and data. WriteSettings creates the folder and file on
 * first use. It moves the rewritten line to the end and keeps every other line byte for byte, and
 * a failed replace, write or folder creation leaves the old state. ReadSettings finds the key only
 * at a line start and parses the fields loosely.
 */
#include <algorithm>

#include "conditions/cond_dlg.h"
#include "fixture.h"

namespace {

namespace fs = std::filesystem;

using cnd_test::EngineTest;

class SettingsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    StartEngine("C:\\out\\", "C:\\set\\");
  }
  // A dialog for one user and data set; only its key fields matter here.
  std::unique_ptr<ClCondDlg> Dlg(const char* user, const char* data, int selectedNo = 0) {
    auto dlg = std::make_unique<ClCondDlg>(0, *env_, ui_, journal_);
    // snprintf cuts the text to the field size and always terminates it.
    std::snprintf(dlg->m_userId, sizeof dlg->m_userId, "%s", user);
    std::snprintf(dlg->m_dataId, sizeof dlg->m_dataId, "%s", data);
    dlg->m_selectedNo = selectedNo;
    return dlg;
  }
  struct Read {
    int result;
    std::int16_t start, end, kind;
    std::string path;
  };
  Read ReadBack(ClCondDlg& dlg) {
    // The -1 values and "untouched" show which outputs ReadSettings actually wrote.
    Read r{0, -1, -1, -1, "untouched"};
    r.result = dlg.ReadSettings(&r.start, &r.end, &r.kind, &r.path);
    return r;
  }
  // The Birch file: SetUp leaves the Birch edition selected.
  std::string Settings() const { return ReadOnC("set/stmtlink-birch.env"); }
};

TEST_F(SettingsTest, FirstRunCreatesFolderAndOneLine) {
  auto dlg = Dlg("1", "D001");
  // Neither the folder nor the file exists yet, so the read gives 0.
  EXPECT_EQ(ReadBack(*dlg).result, 0);
  ASSERT_EQ(dlg->WriteSettings(4, 3, 2, "C:\\out\\a.xml"), 1);
  // One line, ended by a line feed, in the folder created by the write.
  EXPECT_EQ(Settings(), "1/D001:4/3/2/C:\\out\\a.xml\n");
  Read r = ReadBack(*dlg);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.start, 4);
  EXPECT_EQ(r.end, 3);
  EXPECT_EQ(r.kind, 2);
  EXPECT_EQ(r.path, "C:\\out\\a.xml");
}

TEST_F(SettingsTest, RewrittenLineMovesToTheEndOthersKeepTheirBytes) {
  auto a = Dlg("1", "D001");
  auto b = Dlg("1", "D002");
  ASSERT_EQ(a->WriteSettings(4, 3, 1, "C:\\out\\a.xml"), 1);
  ASSERT_EQ(b->WriteSettings(5, 6, 2, std::string("C:\\表\\b.xml").c_str()), 1);
  ASSERT_EQ(a->WriteSettings(7, 8, 1, "C:\\out\\c.xml"), 1);
  // The rewritten D001 line moves after D002, and D002's CP932 bytes are unchanged.
  EXPECT_EQ(Settings(),
            std::string("1/D002:5/6/2/C:\\表\\b.xml\n") + "1/D001:7/8/1/C:\\out\\c.xml\n");
  EXPECT_EQ(ReadBack(*b).path, std::string("C:\\表\\b.xml"));
  EXPECT_EQ(ReadBack(*a).start, 7);
}

TEST_F(SettingsTest, KeyMatchesOnlyAtALineStart) {
  auto one = Dlg("1", "D001");
  auto eleven = Dlg("11", "D001");
  ASSERT_EQ(eleven->WriteSettings(4, 5, 1, "C:\\eleven.xml"), 1);
  // The key must begin a line, so the "1/D001:" inside "11/D001:" does not count as a match.
  EXPECT_EQ(ReadBack(*one).result, 0);  // "1/D001:" lies inside "11/D001:"
  ASSERT_EQ(one->WriteSettings(6, 7, 2, "C:\\one.xml"), 1);
  EXPECT_EQ(ReadBack(*one).path, "C:\\one.xml");
  EXPECT_EQ(ReadBack(*eleven).path, "C:\\eleven.xml");
  ASSERT_EQ(one->WriteSettings(8, 9, 1, "C:\\one2.xml"), 1);
  // Rewriting key 1 leaves key 11's line as it was and moves only its own line to the end.
  EXPECT_EQ(Settings(), "11/D001:4/5/1/C:\\eleven.xml\n1/D001:8/9/1/C:\\one2.xml\n");
}

TEST_F(SettingsTest, CedarKeysCarryTheSelectionNumber) {
  // Cedar writes to its own file, stmtlink-cedar.env, and its keys include the selection number.
  SelectEdition(EditionId::Cedar);
  auto five = Dlg("1", "D001", 5);
  auto six = Dlg("1", "D001", 6);
  ASSERT_EQ(five->WriteSettings(4, 3, 1, "C:\\five.xml"), 1);
  ASSERT_EQ(six->WriteSettings(4, 3, 2, "C:\\six.xml"), 1);
  EXPECT_EQ(ReadOnC("set/stmtlink-cedar.env"),
            "1/5/D001:4/3/1/C:\\five.xml\n1/6/D001:4/3/2/C:\\six.xml\n");
  EXPECT_EQ(ReadBack(*five).path, "C:\\five.xml");
  // No Birch file is made by a Cedar write.
  EXPECT_FALSE(fs::exists(OnC("set/stmtlink-birch.env")));

  // Lines of the two-part key are never taken for Cedar keys, nor the other way.
  WriteOnC("set/stmtlink-cedar.env", "1/D001:4/3/1/C:\\birch.xml\n");
  // A two-part Cedar line is not matched by a three-part Cedar key.
  EXPECT_EQ(ReadBack(*five).result, 0);
  SelectEdition(EditionId::Maple);
  WriteOnC("set/stmtlink-maple.env", "1/5/D001:4/3/1/C:\\cedar.xml\n");
  // Under Maple a three-part line is not matched by the dialog's key either.
  EXPECT_EQ(ReadBack(*five).result, 0);
}

TEST_F(SettingsTest, NoPathWritesTheRememberedOne) {
  auto dlg = Dlg("1", "D001");
  dlg->m_savedPath = "C:\\saved.xml";
  // With no path given, the remembered m_savedPath is written.
  ASSERT_EQ(dlg->WriteSettings(4, 3, 1, nullptr), 1);
  EXPECT_EQ(Settings(), "1/D001:4/3/1/C:\\saved.xml\n");
  dlg->m_savedPath.clear();
  ASSERT_EQ(dlg->WriteSettings(5, 3, 2, nullptr), 1);
  // With nothing remembered the path field is written empty, and the line still ends in a slash.
  EXPECT_EQ(Settings(), "1/D001:5/3/2/\n");
}

TEST_F(SettingsTest, ValuesAsTheRuntimeReadsThem) {
  struct Case {
    std::string value;
    int result;
    std::int16_t start, end, kind;
    std::string path;
  };
  // Fields are read as leading signed integers, and anything after the digits is ignored. "4x"
  // gives 4, " 3" gives 3 and an empty field gives 0. 65537 keeps its low 16 bits, 65537 - 65536 =
  // 1. Without a third slash the line does not count: the result is 0 and the outputs are left
  // alone.
  const Case cases[] = {
      {"0/3/2/C:\\x.xml", 1, 0, 3, 2, "C:\\x.xml"},
      {"4/3/1/", 1, 4, 3, 1, ""},
      {"4x/ 3/-1/p", 1, 4, 3, -1, "p"},
      {"//5/C:\\x.xml", 1, 0, 0, 5, "C:\\x.xml"},
      {"65537/3/1/p", 1, 1, 3, 1, "p"},  // taken as 16 bits
      {"4/3/1", 0, -1, -1, -1, "untouched"},
      {"", 0, -1, -1, -1, "untouched"},
  };
  auto dlg = Dlg("1", "D001");
  for (const Case& c : cases) {
    // Another key's line comes first, so the key is matched past the start of the file.
    WriteOnC("set/stmtlink-birch.env", "9/D001:1/1/1/other\n1/D001:" + c.value + "\n");
    Read r = ReadBack(*dlg);
    EXPECT_EQ(r.result, c.result) << c.value;
    EXPECT_EQ(r.start, c.start) << c.value;
    EXPECT_EQ(r.end, c.end) << c.value;
    EXPECT_EQ(r.kind, c.kind) << c.value;
    EXPECT_EQ(r.path, c.path) << c.value;
  }
}

TEST_F(SettingsTest, LastLineWithoutLineFeedKeepsItsBytes) {
  WriteOnC("set/stmtlink-birch.env", "2/D001:1/2/1/C:\\two.xml");
  auto dlg = Dlg("1", "D001");
  ASSERT_EQ(dlg->WriteSettings(4, 3, 1, "C:\\one.xml"), 1);
  // The other key's line is kept and gains a line feed, so the new line starts a line of its own.
  EXPECT_EQ(Settings(), "2/D001:1/2/1/C:\\two.xml\n1/D001:4/3/1/C:\\one.xml\n");
  // The pair's own last line without a line feed goes whole.
  WriteOnC("set/stmtlink-birch.env", "2/D001:1/2/1/a\n1/D001:4/3/1/old");
  ASSERT_EQ(dlg->WriteSettings(5, 3, 1, "C:\\new.xml"), 1);
  // The pair's own unterminated last line is dropped whole, not merged with the new text.
  EXPECT_EQ(Settings(), "2/D001:1/2/1/a\n1/D001:5/3/1/C:\\new.xml\n");
}

TEST_F(SettingsTest, LargeFilesLongKeysAndLines) {
  std::string others;
  // Three thousand lines, more than 65536 bytes as asserted, so the file is larger than one 64 KiB
  // block.
  for (int i = 0; i < 3000; ++i) others += "user" + std::to_string(i) + "/D9:1/12/1/C:\\o.xml\n";
  ASSERT_GT(others.size(), 65536u);
  WriteOnC("set/stmtlink-birch.env", others);
  const std::string longUser(64, 'u');
  auto dlg = Dlg(longUser.c_str(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456");
  const std::string longPath = "C:\\" + std::string(600, 'p') + ".xml";
  // A 64-byte user, a 33-byte data id and a path of over 600 bytes still round-trip.
  ASSERT_EQ(dlg->WriteSettings(4, 3, 2, longPath.c_str()), 1);
  EXPECT_EQ(ReadBack(*dlg).path, longPath);
  ASSERT_EQ(dlg->WriteSettings(5, 3, 2, "C:\\short.xml"), 1);
  // The rewrite drops the long line completely and leaves all 3000 other lines intact.
  EXPECT_EQ(Settings(),
            others + longUser + "/ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456:5/3/2/C:\\short.xml\n");
}

// The lock file stays beside the settings file: removing it could let two
// runs lock different files of one name.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  // Sorted so the comparison does not depend on the order the directory is listed in.
  std::sort(names.begin(), names.end());
  return names;
}
// Only the settings file and its lock: no temporary file is left after a failure.
const std::vector<std::string> kSettingsAndLock = {"stmtlink-birch.env", "stmtlink-birch.env.lock"};

TEST_F(SettingsTest, FailedReplaceKeepsTheOldFile) {
  auto dlg = Dlg("1", "D001");
  ASSERT_EQ(dlg->WriteSettings(4, 3, 1, "C:\\a.xml"), 1);
  const std::string before = Settings();
  // The replace step fails after the new content has been written elsewhere.
  env_->FailReplace();
  // The write reports 0, and the file keeps its earlier content.
  EXPECT_EQ(dlg->WriteSettings(5, 6, 2, "C:\\b.xml"), 0);
  EXPECT_EQ(Settings(), before);
  EXPECT_EQ(Sorted(FilesIn("set")), kSettingsAndLock);
}

TEST_F(SettingsTest, FullDiskKeepsTheOldFile) {
  auto dlg = Dlg("1", "D001");
  ASSERT_EQ(dlg->WriteSettings(4, 3, 1, "C:\\a.xml"), 1);
  const std::string before = Settings();
  // Writes fail after 5 bytes, as on a full disk.
  env_->FailWritesAfterBytes(5);
  EXPECT_EQ(dlg->WriteSettings(5, 6, 2, "C:\\b.xml"), 0);
  EXPECT_EQ(Settings(), before);
  EXPECT_EQ(Sorted(FilesIn("set")), kSettingsAndLock);
}

TEST_F(SettingsTest, FolderThatCannotBeCreated) {
  // The settings folder cannot be created, so the write returns 0 and no folder appears.
  env_->FailCreateDirectory("set");
  auto dlg = Dlg("1", "D001");
  EXPECT_EQ(dlg->WriteSettings(4, 3, 1, "C:\\a.xml"), 0);
  EXPECT_FALSE(fs::exists(OnC("set")));
}

TEST_F(SettingsTest, DeepSettingsFolderIsCreatedOnFirstUse) {
  // The engine is restarted with a deeper settings folder whose middle level has a trail-byte
  // name.
  engine::Reset();
  StartEngine("C:\\out\\", "C:\\users\\表\\ledgora\\");
  auto dlg = Dlg("1", "D001");
  // All three missing levels are created before the file is written.
  ASSERT_EQ(dlg->WriteSettings(4, 3, 1, "C:\\a.xml"), 1);
  EXPECT_EQ(ReadOnC("users/表/ledgora/stmtlink-birch.env"), "1/D001:4/3/1/C:\\a.xml\n");
}

}  // namespace
