/*
 * Tests the renderings of a Document: terminal text with a width-aware layout and optional
 * colours, a self-contained HTML page, JSON and a set of CSV files. Most tests render the balanced
 * fixture and look for exact substrings. A few edit the fixture's note text or a label to see how
 * control characters, quotes and formula-like texts come out. The text options are a line width
 * and whether colour codes are written.
 */
#include "view/render.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/view/fixture.h"

namespace view {
namespace {

Document Balanced() { return ReadDocument(test::Cp932(test::BalancedText()), "b.xml"); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Full-width characters count two columns, while half-width katakana count one. A combining mark
// adds nothing, and a stray invalid byte counts as one.
TEST(DisplayWidth, FullWidthCountsTwice) {
  const std::pair<const char*, int> cases[] = {
      {"abc", 3},     {"資産", 4},   {"ＡＢＣ", 6}, {"ｱｲｳ", 3},
      {"e\u0301", 1}, {"1,000*", 6}, {"", 0},       {"\xff", 1},
  };
  for (const auto& [text, width] : cases) EXPECT_EQ(DisplayWidth(text), width) << text;
}

// The balance sheet part of a text output: from its title to the next one.
std::vector<std::string> BalanceSheetLines(const std::string& text) {
  std::vector<std::string> all = Lines(text), out;
  bool in = false;
  for (const std::string& l : all) {
    if (l == "貸借対照表")
      in = true;
    else if (l == "損益計算書")
      break;
    else if (in && !l.empty())
      out.push_back(l);
  }
  return out;
}

TEST(RenderText, SidesBesideEachOtherWhenWideEnough) {
  std::vector<std::string> wide = BalanceSheetLines(RenderText(Balanced(), {}, {120, false}));
  ASSERT_FALSE(wide.empty());
  // At width 120 the two sides share lines, split by a vertical bar; the third line pairs 現金 with
  // 買掛金.
  EXPECT_TRUE(Has(wide[2], "現金") && Has(wide[2], "│") && Has(wide[2], "買掛金")) << wide[2];

  std::vector<std::string> narrow = BalanceSheetLines(RenderText(Balanced(), {}, {40, false}));
  for (const std::string& l : narrow) EXPECT_FALSE(Has(l, "│")) << l;
  // One under the other, amounts aligned by display width: a plain amount
  // ends one column before a computed one, which carries its mark.
  int plain = -1;
  for (const std::string& l : narrow) {
    // Only lines ending in a digit carry plain amounts, since a computed amount ends in its '*'
    // mark.
    if (l.empty() || (l.back() < '0' || l.back() > '9')) continue;
    if (plain < 0) plain = DisplayWidth(l);
    EXPECT_EQ(DisplayWidth(l), plain) << l;
  }
  bool computed_seen = false;
  for (const std::string& l : narrow)
    if (!l.empty() && l.back() == '*') {
      computed_seen = true;
      EXPECT_EQ(DisplayWidth(l), plain + 1) << l;
    }
  EXPECT_TRUE(computed_seen);
  // A deduction is indented under its heading and shown with a minus sign.
  EXPECT_TRUE(Has(RenderText(Balanced(), {}, {40, false}), "\n    貸倒引当金         -100\n"));
}

TEST(RenderText, StatementsSubtotalsTableAndNotes) {
  std::string t = RenderText(Balanced(), {}, {100, false});
  EXPECT_TRUE(Has(t, "\n売上総利益                1,200\n")) << t;
  EXPECT_TRUE(Has(t, "\n製造原価報告書\n"));
  EXPECT_TRUE(Has(t, "\n                前期末残高  当期変動額  当期末残高\n"));
  EXPECT_TRUE(Has(t, "\n繰越利益剰余金         100         350         450\n"));
  EXPECT_TRUE(Has(t, "\n  当期純利益                       350\n"));
  EXPECT_TRUE(Has(t, "\n継続企業の前提に関する注記\n    株式会社\uFF5Eテスト㈱ <A&B>\n"));
  // With no warnings the text closes with the all-clear line, and without colour no escape byte
  // appears.
  EXPECT_TRUE(Has(t, "All figures add up."));
  EXPECT_FALSE(Has(t, "\x1b"));
}

TEST(RenderText, ColoursOnlyWhenAsked) {
  std::string t = RenderText(Balanced(), {}, {100, true});
  // With colours on, a negative figure is preceded by the ANSI red code.
  EXPECT_TRUE(Has(t, "\x1b[31m-100")) << t;
}

TEST(RenderText, ControlCharactersOfTheDocumentNeverReachTheTerminal) {
  // U+009B starts a terminal control sequence on its own.
  Document d = ReadDocument(test::Changed({{"&lt;A&amp;B&gt;", "&#x9b;2J"}}), "c.xml");
  // The UTF-8 bytes of U+009B must not appear anywhere in the output.
  EXPECT_FALSE(Has(RenderText(d, {}, {100, false}), "\xC2\x9B"));
}

TEST(RenderText, WarningsAreListed) {
  Document d = Balanced();
  // Each warning passed in is printed on its own line after "warning:", and the all-clear line is
  // then left out.
  std::string t =
      RenderText(d, {{"balance", "balance sheet: it does not add up", {}}}, {100, false});
  EXPECT_TRUE(Has(t, "\nwarning: balance sheet: it does not add up\n"));
  EXPECT_FALSE(Has(t, "All figures add up."));
}

TEST(RenderHtml, OneSelfContainedPrintablePage) {
  std::string h = RenderHtml(Balanced(), {});
  // No external reference of any kind, so the page needs nothing beyond itself.
  for (const char* external : {"http:", "https:", "src=", "<link", "@import", "url("})
    EXPECT_FALSE(Has(h, external)) << external;
  EXPECT_TRUE(Has(h, "@page { size: A4;"));
  EXPECT_TRUE(Has(h, "<meta charset=\"utf-8\">"));
  EXPECT_TRUE(Has(h, "株式会社\uFF5Eテスト㈱ &lt;A&amp;B&gt;"));
  // A negative amount is written with △ instead of a minus, inside a neg span.
  EXPECT_TRUE(Has(h, "<td class=\"amt\"><span class=\"neg\">△100</span></td>"));
  EXPECT_TRUE(Has(h, "<td class=\"amt\">1,500</td>"));
}

TEST(RenderJson, FiguresAndEscapes) {
  Document d = ReadDocument(test::Changed({{"&lt;A&amp;B&gt;", "\"q\" \\"}}), "j.xml");
  std::string j = RenderJson(d, {});
  // JSON keeps a deduction's amount positive and marks it with a flag rather than a sign.
  EXPECT_TRUE(Has(j, "{\"label\": \"貸倒引当金\", \"amount\": 100, \"deduction\": true}")) << j;
  // Quotes and backslashes in note text are escaped with backslashes.
  EXPECT_TRUE(Has(j, "\"lines\": [\"株式会社\uFF5Eテスト㈱ \\\"q\\\" \\\\\"]"));
  // A missing change is written as null, not zero.
  EXPECT_TRUE(Has(j,
                  "{\"name\": \"資本金\", \"previous\": 500, \"changes\": null, "
                  "\"current\": 500, \"reasons\": []}"));
  EXPECT_TRUE(Has(j, "\"warnings\": []"));
}

TEST(RenderCsv, OneFilePerStatement) {
  auto files = RenderCsv(Balanced(), {});
  ASSERT_EQ(files.size(), 5u);
  EXPECT_TRUE(Has(files["balance_sheet.csv"],
                  "\r\n\"Assets/CurrentAssets\",\"deduction\",\"貸倒引当金\",100\r\n"));
  EXPECT_TRUE(
      Has(files["income_statement.csv"], "\r\n\"GrossProfit\",\"total\",\"売上総利益\",1200\r\n"));
  EXPECT_TRUE(
      Has(files["changes_in_net_assets.csv"], "\r\n\"繰越利益剰余金\",\"当期純利益\",,350,\r\n"));
  // With no warnings checks.csv holds only its header line.
  EXPECT_EQ(files["checks.csv"], "check,message\r\n");
}

TEST(RenderCsv, FormulaLikeTextsStayTexts) {
  // CsvField quotes every text and doubles inner quotes. It prefixes an apostrophe when the text
  // starts with =, +, -, @, a tab or a carriage return. Such characters later in the text change
  // nothing, and a leading apostrophe is kept as it is.
  const std::pair<const char*, const char*> cases[] = {
      {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {"+1", "\"'+1\""},
      {"-1", "\"'-1\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"\tx", "\"'\tx\""},
      {"\rx", "\"'\rx\""},
      {"現金", "\"現金\""},
      {"a=b-c", "\"a=b-c\""},
      {"'quoted", "\"'quoted\""},
      {"", "\"\""},
  };
  for (const auto& [text, cell] : cases) EXPECT_EQ(CsvField(text), cell) << text;
  // In a statement the label cell is guarded and the negative figure stays a
  // number.
  Document d = ReadDocument(test::Changed({{"\"現金\">400<", "\"=1+1\">-400<"}}), "f.xml");
  // Only the label cell is guarded; the -400 amount stays a bare number.
  EXPECT_TRUE(Has(RenderCsv(d, {})["balance_sheet.csv"],
                  "\r\n\"Assets/CurrentAssets\",\"item\",\"'=1+1\",-400\r\n"));
}

}  // namespace
}  // namespace view
