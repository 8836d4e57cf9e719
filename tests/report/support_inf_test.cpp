/*
 * Checks how ClSupportInf takes the product name and version from SUPPORT.INF in the host folder,
 * which the fixture makes the current directory of drive C. Each value runs from the end of its
 * key to the next CR LF, a Ctrl-Z or the end of the bytes read, and only the first occurrence of a
 * key counts, wherever it stands in a line. What is read first is kept, only the first 30000 bytes
 * are searched, a missing file gives empty values with no message, and a failed allocation shows
 * an out-of-memory box at each lookup.
 */
#include "report/support_inf.h"

#include "report_fixture.h"

namespace {

using reptest::HostFolderTest;

class SupportInfTest : public HostFolderTest {};

TEST_F(SupportInfTest, ValuesEndAtTheirLineEnds) {
  PutFile("SUPPORT.INF",
          "[Info]\r\n[=製品名=]Ledgora２２ Pro\r\n[=製品ﾊﾞｰｼﾞｮﾝ=]22.03.05\r\nrest\r\n");
  ClSupportInf inf{current_, ui_};
  EXPECT_STREQ(inf.GetProductName(), "Ledgora２２ Pro");
  EXPECT_STREQ(inf.GetProductVersion(), "22.03.05");
  // Load gives 1 once the file has been found; the missing-file test shows 0.
  EXPECT_EQ(inf.Load(), 1);
}

TEST_F(SupportInfTest, EdgeCases) {
  struct Case {
    const char* label;
    std::string content;
    const char* name;
    const char* version;
  } cases[] = {
      {"ctrl-z ends the value", "[=製品名=]Abc\x1A", "Abc", ""},
      {"first occurrence counts", "[=製品名=]First\r\n[=製品名=]Second\r\n", "First", ""},
      {"key in mid-line", "x=1 [=製品ﾊﾞｰｼﾞｮﾝ=]9.9\r\n", "", "9.9"},
      {"last line without line end", "[=製品名=]Tail", "Tail", ""},
      {"key without value", "[=製品名=]\r\n[=製品ﾊﾞｰｼﾞｮﾝ=]1\r\n", "", "1"},
      {"lone LF is part of the value", "[=製品名=]A\nB\r\n", "A\nB", ""},
      {"empty file", "", "", ""},
  };
  for (const Case& c : cases) {
    PutFile("SUPPORT.INF", c.content);
    ClSupportInf inf{current_, ui_};
    EXPECT_STREQ(inf.GetProductName(), c.name) << c.label;
    EXPECT_STREQ(inf.GetProductVersion(), c.version) << c.label;
  }
}

TEST_F(SupportInfTest, OnlyTheFirst30000BytesAreSearched) {
  std::string content(29990, 'x');
  // 29990 filler bytes and the 10-byte key fill the 30000 bytes searched exactly, leaving no room
  // for any of the value.
  content += "[=製品名=]AB";  // key ends at 30000, the value beyond it
  content += "CD\r\n[=製品ﾊﾞｰｼﾞｮﾝ=]1\r\n";
  PutFile("SUPPORT.INF", content);
  ClSupportInf inf{current_, ui_};
  EXPECT_STREQ(inf.GetProductName(), "");  // the key does not fit whole
  // The version key lies wholly beyond byte 30000, so it is not found either.
  EXPECT_STREQ(inf.GetProductVersion(), "");

  // 29980 filler bytes plus the 10 key bytes leave 10 bytes, so only 0123456789 of the value is
  // kept.
  std::string fits(29980, 'x');
  fits += "[=製品名=]0123456789ABCDEF";  // the value is cut by the buffer's end
  PutFile("SUPPORT.INF", fits);
  ClSupportInf inf2{current_, ui_};
  EXPECT_STREQ(inf2.GetProductName(), "0123456789");
}

TEST_F(SupportInfTest, MissingFileGivesEmptyValuesWithoutMessage) {
  ClSupportInf inf{current_, ui_};
  EXPECT_STREQ(inf.GetProductName(), "");
  EXPECT_STREQ(inf.GetProductVersion(), "");
  EXPECT_EQ(inf.Load(), 0);
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(SupportInfTest, FileIsReadOnce) {
  PutFile("SUPPORT.INF", "[=製品名=]One\r\n");
  ClSupportInf inf{current_, ui_};
  EXPECT_STREQ(inf.GetProductName(), "One");
  PutFile("SUPPORT.INF", "[=製品名=]Two\r\n");
  // The rewritten file is not seen; the value read first stays.
  EXPECT_STREQ(inf.GetProductName(), "One");
}

TEST_F(SupportInfTest, AllocationFailureShowsTheMessageAtEachLookup) {
  PutFile("SUPPORT.INF", "[=製品名=]One\r\n");
  // The SupportInf allocation is made to fail under the fault env, which the object is then built
  // over.
  fault_->FailAllocation(platform::Allocation::SupportInf, 1);
  UseEnv(fault_.get());
  ClSupportInf inf{current_, ui_};
  EXPECT_STREQ(inf.GetProductName(), "");
  EXPECT_STREQ(inf.GetProductVersion(), "");
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[0].text, "ﾒﾓﾘが不足しています。");
  EXPECT_EQ(ui_.boxes[0].caption, "stmtlink-birch");  // the program's title
  EXPECT_EQ(ui_.boxes[0].type, platform::MB_OK | platform::MB_ICONEXCLAMATION);

  // A title given as a third argument replaces the program's title as the box's caption.
  ClSupportInf titled(current_, ui_, "stmtlink-cedar");
  EXPECT_STREQ(titled.GetProductName(), "");
  EXPECT_EQ(ui_.boxes.back().caption, "stmtlink-cedar");
}

}  // namespace
