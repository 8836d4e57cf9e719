/*
 * Tests the document checks by reading the balanced fixture, with a few texts replaced, and
 * running Check on the result. Each test then looks at the check name, message and figures of the
 * warnings that come back. Changed requires every replaced text to occur once in the fixture, so
 * each edit touches one known figure. The last test covers Grouped, which writes yen amounts with
 * thousands separators and a sign.
 */
#include "view/checks.h"

#include <gtest/gtest.h>

#include "tests/view/fixture.h"

namespace view {
namespace {

using Edits = std::vector<std::pair<std::string, std::string>>;

// Reads the bytes under a fixed file name and returns whatever Check reports; unreadable bytes
// throw from ReadDocument instead of giving warnings.
std::vector<Warning> ChecksOf(const std::string& bytes) {
  return Check(ReadDocument(bytes, "doc.xml"));
}

// The unchanged fixture must give no warning at all, which is what lets every single-edit case
// below expect exactly one.
TEST(Check, BalancedDocumentHolds) {
  EXPECT_TRUE(ChecksOf(test::Cp932(test::BalancedText())).empty());
}

// One unbalancing case: the edits to apply, the check name of the single expected warning and its
// full message.
struct Case {
  const char* name;
  Edits edits;
  const char* check;
  const char* message;
};

// Each case unbalances the fixture in one place and gets exactly one warning.
TEST(Check, EachUnbalancedFigureGivesItsWarning) {
  // Where a case edits two texts, the second keeps an inner total in step so only the outer check
  // fails; in the first case net assets rise from 900 to 950, so 600 + 950 = 1,550 meets assets of
  // 1,500.
  const Case cases[] = {
      {"assets against liabilities and net assets",
       {{"\"資本金\">500<", "\"資本金\">550<"}, {"Amount=\"900\"", "Amount=\"950\""}},
       "balance",
       "balance sheet: assets 1,500 differ from liabilities 600 + net assets 950 = 1,550"},
      {"heading against its items",
       {{"\"現金\">400<", "\"現金\">450<"}},
       "heading",
       "balance sheet: 流動資産 is 1,000 but its items add up to 1,050"},
      {"an allowance is deducted, a loan is not",
       {{"\"貸倒引当金\"", "\"貸付金\""}},
       "heading",
       "balance sheet: 流動資産 is 1,000 but its items add up to 1,200"},
      {"gross profit",
       {{"\"売上\">3000<", "\"売上\">3100<"}, {"Amount=\"3000\"", "Amount=\"3100\""}},
       "income",
       "income statement: 売上総利益 is 1,200 but 売上高 - 売上原価 = 1,300"},
      {"ordinary income",
       {{"\"受取利息\">20<", "\"受取利息\">30<"}},
       "income",
       "income statement: 経常利益 is 500 but 営業利益 + 営業外収益 - 営業外費用 = 510"},
      {"net income",
       {{"\"法人税等\">150<", "\"法人税等\">160<"}},
       "income",
       "income statement: 当期純利益 is 350 but 税引前当期純利益 - 法人税等 = 340"},
      {"a row of the statement of changes",
       {{"<BalanceEndCurrentPeriod>500<", "<BalanceEndCurrentPeriod>510<"}},
       "changes-row",
       "statement of changes: 資本金: previous 500 + changes 0 = 500, but current is 510"},
      {"net income in the statement of changes",
       {{"<Amount>350</Amount>", "<Amount>300</Amount>"}},
       "changes-net-income",
       "net income 350 of the income statement differs from 300 in the statement of changes"},
      {"production cost",
       {{"\"賃金\">500<", "\"賃金\">600<"},
        {"\"労務費\" Amount=\"500\"", "\"労務費\" Amount=\"600\""}},
       "cost-schedule",
       "cost schedule: 当期総製造費用 is 1,800 but 材料費 + 労務費 + 外注加工費 + 経費 = 1,900"},
      {"cost of finished goods under cost of sales",
       {{"\"当期製品製造原価\">1800<", "\"当期製品製造原価\">1700<"},
        {"\"期首製品棚卸高\">100<", "\"期首製品棚卸高\">200<"}},
       "cost-finished-goods",
       "cost schedule: 当期製品製造原価 is 1,800 but the income statement's cost of sales lists "
       "1,700"},
      {"cost of finished goods missing from cost of sales",
       {{"<Item Label=\"当期製品製造原価\">", "<Item Label=\"製品製造原価\">"}},
       "cost-finished-goods",
       "cost schedule: 当期製品製造原価 1,800 is not among the cost of sales items of the income "
       "statement"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Warning> w = ChecksOf(test::Changed(c.edits));
    // On a wrong count the stream shows the first and last message, to tell which extra check
    // fired.
    ASSERT_EQ(w.size(), 1u) << (w.empty() ? "" : w[0].message + " / " + w.back().message);
    EXPECT_EQ(w[0].check, c.check);
    EXPECT_EQ(w[0].message, c.message);
  }
}

TEST(Check, WarningsCarryTheirFigures) {
  // Raising 現金 from 400 to 450 without touching its heading makes 流動資産 fail: the figures hold the
  // stated 1,000 first and the computed 1,050 second.
  std::vector<Warning> w = ChecksOf(test::Changed({{"\"現金\">400<", "\"現金\">450<"}}));
  ASSERT_EQ(w.size(), 1u);
  ASSERT_EQ(w[0].figures.size(), 2u);
  EXPECT_EQ(w[0].figures[0].name, "流動資産");
  EXPECT_TRUE(w[0].figures[0].amount == 1000);
  EXPECT_TRUE(w[0].figures[1].amount == 1050);
}

TEST(Grouped, ThousandsSeparatorsAndSign) {
  // The last two values go past a 64-bit integer's range, INT64_MIN's magnitude and ten times
  // INT64_MAX, so Yen must carry them without overflow for the texts to match.
  const std::pair<Yen, const char*> cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {-1234567, "-1,234,567"},
      {Yen(INT64_MIN), "-9,223,372,036,854,775,808"},
      {Yen(INT64_MAX) * 10, "92,233,720,368,547,758,070"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(Grouped(v), text);
}

}  // namespace
}  // namespace view
