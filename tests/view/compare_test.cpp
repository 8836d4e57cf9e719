/*
 * Tests Compare, which sets this year's document against last year's statement by statement, and
 * the four renderings of its result. It also tests the warnings Compare raises for last year's own
 * checks and for mismatched companies or periods. This year is always the balanced fixture. Last
 * year is the fixture with its period moved back one year plus the edits of a case, so a case with
 * no edits compares identical figures. Lines are looked up by statement key, section path and
 * label, and each expected line states current, previous, change and change in permille, where 250
 * means 25.0%.
 */
#include "view/compare.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/view/fixture.h"
#include "view/render.h"

namespace view {
namespace {

using Edits = std::vector<std::pair<std::string, std::string>>;

// This year is the balanced fixture; last year is the same company one year
// earlier, with the edits of a case.
Document ThisYear() { return ReadDocument(test::Cp932(test::BalancedText()), "this.xml"); }

// A case that moves a date itself keeps its own.
Document LastYear(Edits edits) {
  // Each period date moves back one year unless the case replaces that same text. Otherwise
  // Changed would throw, because after the case's edit the text no longer occurs exactly once.
  for (const auto& shift : Edits{{"<JIGYOUNENDOFROM>20240401<", "<JIGYOUNENDOFROM>20230401<"},
                                 {"<JIGYOUNENDOTO>20250331<", "<JIGYOUNENDOTO>20240331<"}}) {
    bool own = false;
    for (const auto& e : edits) own = own || e.first == shift.first;
    if (!own) edits.push_back(shift);
  }
  return ReadDocument(test::Changed(edits), "last.xml");
}

// Returns the first line of the named statement with exactly that path and label, or null; a
// renamed heading is found under this year's label.
const CompareLine* Find(const Comparison& c, const std::string& key, const std::string& path,
                        const std::string& label) {
  for (const ComparedStatement& s : c.statements)
    if (s.key == key)
      for (const CompareLine& l : s.lines)
        if (l.path == path && l.label == label) return &l;
  return nullptr;
}

// Counts lines with the label across every statement, to show an account appears once rather than
// also being paired with some other line.
int Count(const Comparison& c, const std::string& label) {
  int n = 0;
  for (const ComparedStatement& s : c.statements)
    for (const CompareLine& l : s.lines) n += l.label == label;
  return n;
}

struct Expect {
  const char* key;
  const char* path;
  const char* label;
  // nullopt stands for no amount on that side; for permille it means no percent, as when last
  // year's amount is zero or absent.
  std::optional<Yen> current, previous, change, permille;
  const char* status;  // "new", "gone" or ""
};

struct Case {
  const char* name;
  Edits last_year;
  std::vector<Expect> lines;
  std::vector<std::string> checks;  // the warnings' checks, in order
};

TEST(Compare, TableOfCases) {
  // Cases that alter an amount also alter the totals above it, so last year's own checks fail only
  // where the checks column lists them.
  const Case cases[] = {
      {"same lines",
       {},
       {{"balance_sheet", "Assets/CurrentAssets", "現金", 400, 400, 0, 0, ""},
        {"balance_sheet", "", "負債及び純資産合計", 1500, 1500, 0, 0, ""},
        {"income_statement", "", "売上総利益", 1200, 1200, 0, 0, ""},
        {"changes_in_net_assets", "", "繰越利益剰余金", 450, 450, 0, 0, ""}},
       {}},
      {"an added and a removed account",
       {{"\"売掛金\">700<", "\"受取手形\">700<"}},
       {{"balance_sheet", "Assets/CurrentAssets", "売掛金", 700, std::nullopt, 700, std::nullopt,
         "new"},
        {"balance_sheet", "Assets/CurrentAssets", "受取手形", std::nullopt, 700, -700, std::nullopt,
         "gone"},
        {"balance_sheet", "Assets", "流動資産合計", 1000, 1000, 0, 0, ""}},
       {}},
      {"a renamed heading keeps its lines",
       {{"Label=\"営業利益\"", "Label=\"営業利益金額\""},
        {"Label=\"流動資産\"", "Label=\"流動資産の部\""}},
       {{"income_statement", "", "営業利益", 500, 500, 0, 0, ""},
        {"balance_sheet", "Assets/CurrentAssets", "現金", 400, 400, 0, 0, ""},
        {"balance_sheet", "Assets", "流動資産合計", 1000, 1000, 0, 0, ""}},
       {}},
      {"zero last year gives no percent",
       {{"\"給料\">700<", "\"給料\">0<"},
        {"\"販売費及び一般管理費\" Amount=\"700\"", "\"販売費及び一般管理費\" Amount=\"0\""},
        {"\"営業利益\" Amount=\"500\"", "\"営業利益\" Amount=\"1200\""},
        {"\"経常利益\" Amount=\"500\"", "\"経常利益\" Amount=\"1200\""},
        {"\"税引前当期純利益\" Amount=\"500\"", "\"税引前当期純利益\" Amount=\"1200\""},
        {"\"当期純利益\" Amount=\"350\"", "\"当期純利益\" Amount=\"1050\""}},
       {{"income_statement", "SellingGeneralAndAdministrativeExpenses", "給料", 700, 0, 700,
         std::nullopt, ""},
        // 500 against 1,200: -700 is -58.33...%, rounded to -58.3%.
        {"income_statement", "", "営業利益", 500, 1200, -700, -583, ""}},
       // Last year's statement of changes keeps this year's 350.
       {"changes-net-income"}},
      {"negative amounts",
       {{"\"期末製品棚卸高\">-100<", "\"期末製品棚卸高\">-80<"},
        {"\"現金\">400<", "\"現金\">-200<"},
        {"\"流動資産\" Amount=\"1000\"", "\"流動資産\" Amount=\"400\""}},
       {// From -80 to -100: 20 less, a quarter of last year's 80.
        {"income_statement", "CostOfSales", "期末製品棚卸高", -100, -80, -20, -250, ""},
        // From -200 to 400: 600 more, three times last year's 200.
        {"balance_sheet", "Assets/CurrentAssets", "現金", 400, -200, 600, 3000, ""}},
       // Last year's assets and cost of sales do not add up: only the lines
       // above were changed.
       {"heading", "heading"}},
      {"different companies",
       {{"ＡＢＣ株式会社", "ＸＹＺ株式会社"}},
       {{"balance_sheet", "Assets/CurrentAssets", "現金", 400, 400, 0, 0, ""}},
       {"company"}},
      {"periods that do not follow",
       // Last year ends two days before this year begins.
       {{"<JIGYOUNENDOTO>20250331<", "<JIGYOUNENDOTO>20240330<"}},
       {},
       {"periods"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both documents are read afresh for each case, so no case sees another's edits.
    Document cur = ThisYear(), prev = LastYear(c.last_year);
    Comparison cmp = Compare(cur, prev);
    for (const Expect& e : c.lines) {
      SCOPED_TRACE(e.label);
      const CompareLine* l = Find(cmp, e.key, e.path, e.label);
      ASSERT_NE(l, nullptr);
      EXPECT_TRUE(l->current == e.current);
      EXPECT_TRUE(l->previous == e.previous);
      EXPECT_TRUE(l->change() == e.change);
      // The permille is the change over last year's amount taken without its sign, to a tenth of a
      // percent: from -80 to -100 gives -20 over 80, -250; -700 over 1,200 gives -583.
      EXPECT_TRUE(l->permille() == e.permille);
      // Status is "new" for a line only this year has, "gone" for one only last year had, and
      // empty when both years have it.
      EXPECT_STREQ(Status(*l), e.status);
    }
    std::vector<std::string> checks;
    for (const Warning& w : cmp.warnings) checks.push_back(w.check);
    // The warnings must come in exactly the listed order, not merely as a set.
    EXPECT_EQ(checks, c.checks);
  }
}

TEST(Compare, RenamedAccountIsNeverMatchedToAnotherLine) {
  // Turning 売掛金 into 受取手形 last year must yield one new and one gone line, never a single line
  // pairing the two accounts.
  Comparison cmp = Compare(ThisYear(), LastYear({{"\"売掛金\">700<", "\"受取手形\">700<"}}));
  EXPECT_EQ(Count(cmp, "売掛金"), 1);
  EXPECT_EQ(Count(cmp, "受取手形"), 1);
  // The gone account keeps its place before 貸倒引当金, as last year.
  std::vector<std::string> labels;
  // Relies on the balance sheet being the first compared statement.
  for (const CompareLine& l : cmp.statements[0].lines)
    if (l.path == "Assets/CurrentAssets") labels.push_back(l.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"現金", "売掛金", "受取手形", "貸倒引当金"}));
}

TEST(Compare, RenamedHeadingShowsBothLabels) {
  Comparison cmp =
      Compare(ThisYear(), LastYear({{"Label=\"営業利益\"", "Label=\"営業利益金額\""}}));
  // The line is found under this year's label, and last year's label is kept apart in
  // previous_label.
  const CompareLine* l = Find(cmp, "income_statement", "", "営業利益");
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->previous_label, "営業利益金額");
  // Width 120 with no colour codes.
  std::string text = RenderCompareText(cmp, {120, false});
  EXPECT_NE(text.find("営業利益 (last year: 営業利益金額)"), std::string::npos) << text;
}

TEST(Compare, MessagesNameTheYearAndTheFigures) {
  Document prev =
      LastYear({{"ＡＢＣ株式会社", "ＸＹＺ株式会社"}, {"\"現金\">400<", "\"現金\">450<"}});
  Comparison cmp = Compare(ThisYear(), prev);
  // Last year's own heading warning comes first, prefixed "last year:", before the company
  // warning.
  ASSERT_EQ(cmp.warnings.size(), 2u);
  EXPECT_EQ(cmp.warnings[0].message,
            "last year: balance sheet: 流動資産 is 1,000 but its items add up to 1,050");
  EXPECT_EQ(cmp.warnings[1].message,
            "the documents are of different companies: this year ＡＢＣ株式会社, last year "
            "ＸＹＺ株式会社");
  // Read directly rather than through LastYear, so only the start moves and the end stays
  // 2025/03/31; the message writes both periods as dates with slashes.
  Document late = ReadDocument(
      test::Changed({{"<JIGYOUNENDOFROM>20240401<", "<JIGYOUNENDOFROM>20230402<"}}), "late.xml");
  Comparison periods = Compare(ThisYear(), late);
  ASSERT_EQ(periods.warnings.size(), 1u);
  EXPECT_EQ(periods.warnings[0].message,
            "the periods do not follow one another: last year 2023/04/02 - 2025/03/31, this year "
            "2024/04/01 - 2025/03/31");
}

// DayBefore works on yyyymmdd integers across month and year ends and leap years: 2100 is a common
// year and 2000 a leap year. An impossible date such as 29 February 2023, month 13 or zero gives
// 0.
TEST(Compare, DayBefore) {
  const std::pair<int, int> cases[] = {
      {20240401, 20240331}, {20240301, 20240229}, {20230301, 20230228},
      {21000301, 21000228}, {20000301, 20000229}, {20250101, 20241231},
      {20230229, 0},        {20241301, 0},        {0, 0},
  };
  for (auto [date, before] : cases) EXPECT_EQ(DayBefore(date), before) << date;
}

TEST(Compare, EveryOutputCarriesTheFourColumns) {
  // Every edit lowers a last-year figure by 80, keeping the headings and totals above cash in step
  // so last year still adds up.
  Comparison cmp =
      Compare(ThisYear(), LastYear({{"\"現金\">400<", "\"現金\">320<"},
                                    {"\"流動資産\" Amount=\"1000\"", "\"流動資産\" Amount=\"920\""},
                                    {"Amount=\"1500\"", "Amount=\"1420\""},
                                    {"Amount=\"900\"", "Amount=\"820\""},
                                    {"\"繰越利益剰余金\">450<", "\"繰越利益剰余金\">370<"}}));
  // 400 against 320: 80 more, 25.0%.
  std::string text = RenderCompareText(cmp, {120, false});
  std::vector<std::string> cash;
  std::istringstream lines(text);
  // Splits each text line that mentions 現金 into words, so only the column order counts, not the
  // spacing: label, current, previous, change, percent.
  for (std::string l; std::getline(lines, l);)
    if (l.find("現金") != std::string::npos) {
      std::istringstream words(l);
      for (std::string w; words >> w;) cash.push_back(w);
    }
  EXPECT_EQ(cash, (std::vector<std::string>{"現金", "400", "320", "80", "25.0%"})) << text;
  std::string html = RenderCompareHtml(cmp);
  // In HTML each amount is an amt cell and the percent cell adds the pct class.
  EXPECT_NE(html.find("現金</td><td class=\"amt\">400</td><td class=\"amt\">320</td><td "
                      "class=\"amt\">80</td><td class=\"amt pct\">25.0%</td>"),
            std::string::npos)
      << html;
  std::string json = RenderCompareJson(cmp);
  // JSON marks a line present in both years with status "both" and writes the percent as a plain
  // number.
  EXPECT_NE(json.find("\"label\": \"現金\", \"status\": \"both\", \"current\": 400, \"previous\": "
                      "320, \"change\": 80, \"changePercent\": 25.0}"),
            std::string::npos)
      << json;
  auto csv = RenderCompareCsv(cmp);
  // One CSV per statement with CRLF line ends. A row holds the quoted path, kind and label, a
  // quoted empty fourth field, then the bare amounts, the percent without its sign mark and the
  // status.
  EXPECT_NE(csv["balance_sheet.csv"].find(
                "\r\n\"Assets/CurrentAssets\",\"item\",\"現金\",\"\",400,320,80,25.0,\"both\"\r\n"),
            std::string::npos)
      << csv["balance_sheet.csv"];
}

TEST(Compare, PercentText) {
  // Percent takes a permille and writes one decimal with a grouped integer part. It keeps the sign
  // even below one percent, so -5 gives -0.5% and 123456 gives 12,345.6%.
  const std::pair<Yen, const char*> cases[] = {
      {0, "0.0%"}, {250, "25.0%"}, {-583, "-58.3%"},
      {5, "0.5%"}, {-5, "-0.5%"},  {123456, "12,345.6%"},
  };
  for (const auto& [pm, text] : cases) EXPECT_EQ(Percent(pm), text);
}

}  // namespace
}  // namespace view
