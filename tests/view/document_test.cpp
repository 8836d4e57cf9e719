/*
 * Tests ReadDocument, which parses a statement document's XML into a Document of sections, items,
 * a statement of changes and notes. By default it reads the bytes as CP932, but it follows an
 * encoding the declaration names. On unreadable input it throws a ReadError that gives the line.
 * The balanced fixture is checked field by field, then single edits probe empty amounts, missing
 * attributes, a UTF-8 declaration and malformed or unexpected bytes.
 */
#include "view/document.h"

#include <gtest/gtest.h>

#include "tests/view/fixture.h"

namespace view {
namespace {

using test::BalancedText;
using test::Changed;
using test::Cp932;

TEST(ReadDocument, BalancedFixture) {
  Document d = ReadDocument(Cp932(BalancedText()), "balanced.xml");
  EXPECT_EQ(d.company, "ＡＢＣ株式会社");
  EXPECT_EQ(d.period_from, 20240401);
  EXPECT_EQ(d.period_to, 20250331);
  // Each part of the document is tested for presence before use; the fixture holds all five.
  ASSERT_TRUE(d.balance_sheet && d.income_statement && d.cost_schedule && d.changes && d.notes);

  const Section* assets = d.balance_sheet->find("Assets");
  ASSERT_NE(assets, nullptr);
  EXPECT_EQ(assets->stated, 1500);
  const Section* current = assets->find("CurrentAssets");
  ASSERT_NE(current, nullptr);
  ASSERT_EQ(current->items.size(), 3u);
  EXPECT_FALSE(current->items[1].deduction);
  EXPECT_TRUE(current->items[2].deduction);  // 貸倒引当金 counts against its heading
  // computed() adds the items and subtracts the deductions: 400 + 700 - 100 = 1,000.
  EXPECT_EQ(current->computed(), 1000);
  const Section* noncurrent = assets->find("NoncurrentAssets");
  ASSERT_NE(noncurrent, nullptr);
  // 固定資産 carries no amount of its own, yet value() still yields 500.
  EXPECT_FALSE(noncurrent->has_entry);
  EXPECT_EQ(noncurrent->label, "固定資産");
  EXPECT_EQ(noncurrent->value(), 500);
  EXPECT_TRUE(d.balance_sheet->find("NetAssets")->items[2].deduction);  // 自己株式

  // NEC extension characters and the CP932 wave dash come through.
  EXPECT_EQ(d.cost_schedule->find("MaterialCost")->items[0].label, "材料費①");
  ASSERT_EQ(d.notes->size(), 1u);
  EXPECT_EQ((*d.notes)[0].element, "NotesGoingConcernAssumption");
  // The wave dash arrives as U+FF5E, and the escaped markup in the note text is decoded to plain
  // characters.
  EXPECT_EQ((*d.notes)[0].lines, std::vector<std::string>{"株式会社\uFF5Eテスト㈱ <A&B>"});

  EXPECT_TRUE(d.income_statement->find("GrossProfit")->total);
  EXPECT_EQ(d.changes->kind, 1);
  ASSERT_EQ(d.changes->rows.size(), 3u);
  const ChangesRow& retained = d.changes->rows[1];
  EXPECT_EQ(retained.name, "繰越利益剰余金");
  EXPECT_EQ(retained.previous, 100);
  EXPECT_EQ(retained.changes, 350);
  EXPECT_EQ(retained.current, 450);
  ASSERT_EQ(retained.reasons.size(), 1u);
  EXPECT_EQ(retained.reasons[0].reason, "当期純利益");
  EXPECT_EQ(retained.reasons[0].amount, 350);
  // 資本金 has no change amount, which reads as nullopt rather than zero.
  EXPECT_EQ(d.changes->rows[0].changes, std::nullopt);
}

TEST(ReadDocument, HonoursTheDeclaredEncoding) {
  std::string text = BalancedText();
  // The text is left as UTF-8 with a matching declaration, so the reader must follow the
  // declaration rather than assume CP932.
  text.replace(text.find("Shift_JIS"), 9, "UTF-8");
  Document d = ReadDocument(text, "utf8.xml");
  EXPECT_EQ(d.company, "ＡＢＣ株式会社");
  EXPECT_EQ(d.cost_schedule->find("MaterialCost")->items[0].label, "材料費①");
}

TEST(ReadDocument, EmptyAmountIsZeroAndNoAttributesIsNoEntry) {
  Document d = ReadDocument(
      Changed({{"Label=\"流動資産\" Amount=\"1000\"", "Label=\"流動資産\" Amount=\"\""}}), "x.xml");
  const Section* current = d.balance_sheet->find("Assets")->find("CurrentAssets");
  EXPECT_TRUE(current->has_entry);
  EXPECT_EQ(current->stated, 0);
  EXPECT_EQ(d.balance_sheet->find("Assets")->find("NoncurrentAssets")->stated, std::nullopt);
}

struct Unreadable {
  const char* name;
  std::string bytes;
  int line;
  const char* message;  // a part of the message
};

// Returns the first n lines of text, each with its line end.
std::string FirstLines(const std::string& text, int n) {
  std::size_t at = 0;
  for (int i = 0; i < n; ++i) at = text.find('\n', at) + 1;
  return text.substr(0, at);
}

TEST(ReadDocument, UnreadableDocumentsNameTheLine) {
  const std::string decl = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n";
  const Unreadable cases[] = {
      // Cut after line 20: the parser stands at the start of line 21.
      {"truncated", Cp932(FirstLines(BalancedText(), 20)), 21, "Premature end of data"},
      {"mismatched end tag", Changed({{"</CurrentAssets>", "</CurrentAsset>"}}), 19,
       "Opening and ending tag mismatch"},
      {"foreign root", decl + "<html>\r\n<body/>\r\n</html>\r\n", 2, "not REPORT"},
      {"no DATA", decl + "<REPORT>\r\n<SYSTEM/>\r\n</REPORT>\r\n", 2, "no DATA"},
      {"amount not a number", Changed({{"\"現金\">400<", "\"現金\">4OO<"}}), 16,
       "not a whole number of yen"},
      {"empty file", "", 1, "empty"},
      {"document type declaration",
       decl + "<!DOCTYPE REPORT [<!ENTITY e \"x\">]>\r\n<REPORT>\r\n<DATA/>\r\n</REPORT>\r\n", 3,
       "document type declaration"},
  };
  for (const Unreadable& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ReadDocument(c.bytes, "doc.xml");
      // Getting here means nothing was thrown, which fails the case.
      ADD_FAILURE() << "read without error";
    } catch (const ReadError& e) {
      EXPECT_EQ(e.line(), c.line);
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(ReadDocument, BytesThatAreNotCp932AreRefused) {
  std::string bytes = Cp932(BalancedText());
  // The inserted byte pair sits just before the closing KOMONSAKINAME tag, and the reader must
  // throw rather than pass it through.
  bytes.insert(bytes.find("</KOMONSAKINAME>"), "\x81\x20");
  EXPECT_THROW(ReadDocument(bytes, "doc.xml"), ReadError);
}

}  // namespace
}  // namespace view
