/*
 * Checks WriteStatementChangesNetAssets on ClStatementSections: each case turns EntrySpec rows
 * into an AccountSumList, writes the section through a TestXmlLines that keeps every accepted
 * line, and compares the return value and text with documents built from Doc. Write carries the
 * shared path: it sets the sums and statement kind, and can make lines fail from a given number or
 * run over a FaultEnv that refuses account copies. The expected text shows how reserves are
 * grouped by label and kind, and how net income appears as the reason for the change in retained
 * earnings. It also shows which zero balances are dropped, how amounts are cut to whole yen, and
 * that a failure returns 0 with earlier lines left in place and nothing closed.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "host/fault_env.h"
#include "statements/statement_sections.h"
#include "tests/statements/test_lines.h"
#include "tests/support/fakes.h"

namespace {

using stmt_test::Doc;
using stmt_test::EntrySpec;
using stmt_test::MakeList;
using stmt_test::TestXmlLines;
using stmt_test::Yen;

// Category codes passed as EntrySpec::category; every reserve below shares kReserve, so only its
// label and kind decide whether it becomes 別途積立金 or joins 任意積立金.
constexpr std::uint32_t kCapital = 0x80288000;
constexpr std::uint32_t kReserve = 0x80281040;
constexpr std::uint32_t kRetained = 0x80281048;
constexpr std::uint32_t kTreasury = 0x80280800;
constexpr std::uint32_t kNetIncome = 0x40200040;

// What one write left behind: the section's return value, 1 on success and 0 on failure in every
// case here, and all lines the writer accepted before any failure.
struct Written {
  int result;
  std::string text;
};

// Every allocation allowed; no message box expected.
stmt_test::NullEnv gAllowAll;
// Shared by every case without reset; no test in this file looks at its boxes.
test_support::RecordingFrontEnd gUi;

// Builds the list, points a fresh ClStatementSections at it and writes the section once. kind
// comes back as <Select>; failFrom 0 lets every line through, while n fails line n and all later
// ones; env lets a case pass a FaultEnv. sums is a local that outlives sections, which is given
// only its address.
Written Write(const std::vector<EntrySpec>& specs, std::int16_t kind = 1, int failFrom = 0,
              platform::Env& env = gAllowAll) {
  const AccountSumList sums = MakeList(specs);
  ClStatementSections sections(env, gUi);
  sections.SetSums(&sums);
  sections.SetStatementKind(kind);
  TestXmlLines lines(failFrom);
  const int result = sections.WriteStatementChangesNetAssets(&lines);
  return {result, lines.text};
}

// The section's first two lines, for the given kind.
std::string Opening(int kind = 1) {
  return Doc()
      .L(2, "<StatementChangesNetAssets>")
      .L(3, "<Select>" + std::to_string(kind) + "</Select>")
      .str();
}

// The whole section around the items.
std::string Frame(const std::string& items, int kind = 1) {
  return Opening(kind) + items + Doc().L(2, "</StatementChangesNetAssets>").str();
}

// An item with only balances, no changes.
std::string BalancesItem(const std::string& list, const std::string& previous,
                         const std::string& current) {
  Doc d;
  d.L(3, "<ChangesNetAssetsItem>").L(4, "<AccountList>" + list + "</AccountList>");
  // An empty string leaves the balance line out, matching what the writer does for a balance of
  // zero.
  if (!previous.empty())
    d.L(4, "<BalanceEndPreviousPeriod>" + previous + "</BalanceEndPreviousPeriod>");
  if (!current.empty())
    d.L(4, "<BalanceEndCurrentPeriod>" + current + "</BalanceEndCurrentPeriod>");
  d.L(3, "</ChangesNetAssetsItem>");
  return d.str();
}

TEST(NetAssets, CompanyWithReservesRetainedEarningsAndNetIncome) {
  // Expected: 資本金 and 別途積立金 do not move, so they get no change block; the kind-3 圧縮積立金 goes under
  // 任意積立金 with 150 - 100 = 50; retained earnings change by 2650 - 2000 = 650 with net income as
  // the one reason. Neither the kind-2 heading nor the net-income row gets an item of its own.
  const auto w = Write({
      {1, "純資産", "", 0x80200000, 2, 0, Yen(4100)},
      {2, "資本金", "", kCapital, 0, Yen(1000), Yen(1000)},
      {3, "別途積立金", "", kReserve, 0, Yen(300), Yen(300)},
      {4, "圧縮積立金", "", kReserve, 3, Yen(100), Yen(150)},
      {5, "繰越利益剰余金", "", kRetained, 0, Yen(2000), Yen(2650)},
      {6, "当期純利益", "", kNetIncome, 2, 0, Yen(650)},
  });
  EXPECT_EQ(w.result, 1);
  EXPECT_EQ(
      w.text,
      Frame(BalancesItem("資本金", "1000", "1000") + BalancesItem("別途積立金", "300", "300") +
            Doc()
                .L(3, "<ChangesNetAssetsItem>")
                .L(4, "<AccountList>任意積立金</AccountList>")
                .L(4, "<BalanceEndPreviousPeriod>100</BalanceEndPreviousPeriod>")
                .L(4, "<ChangesItemsDuringPeriod>")
                .L(5, "<TotalChangesItemsDuringPeriod>50</TotalChangesItemsDuringPeriod>")
                .L(4, "</ChangesItemsDuringPeriod>")
                .L(4, "<BalanceEndCurrentPeriod>150</BalanceEndCurrentPeriod>")
                .L(3, "</ChangesNetAssetsItem>")
                .L(3, "<ChangesNetAssetsItem>")
                .L(4, "<AccountList>繰越利益剰余金</AccountList>")
                .L(4, "<BalanceEndPreviousPeriod>2000</BalanceEndPreviousPeriod>")
                .L(4, "<ChangesItemsDuringPeriod>")
                .L(5, "<TotalChangesItemsDuringPeriod>650</TotalChangesItemsDuringPeriod>")
                .L(5, "<ChangesItem>")
                .L(6, "<Reason>当期純利益</Reason>")
                .L(6, "<Amount>650</Amount>")
                .L(5, "</ChangesItem>")
                .L(4, "</ChangesItemsDuringPeriod>")
                .L(4, "<BalanceEndCurrentPeriod>2650</BalanceEndCurrentPeriod>")
                .L(3, "</ChangesNetAssetsItem>")
                .str()));
}

TEST(NetAssets, AnItemClosedToZeroKeepsItsOpeningAndChangeButNoClosing) {
  // Capital and treasury stock both run down to nothing during the period:
  // the items stay (their opening and change are not zero) and leave out
  // only the closing balance, which is.
  const auto w = Write({
      {1, "資本金", "", kCapital, 0, Yen(1000), 0},
      {2, "自己株式", "", kTreasury, 0, Yen(30), 0},
  });
  EXPECT_EQ(w.result, 1);
  auto closedItem = [](const std::string& list, const std::string& previous,
                       const std::string& change) {
    return Doc()
        .L(3, "<ChangesNetAssetsItem>")
        .L(4, "<AccountList>" + list + "</AccountList>")
        .L(4, "<BalanceEndPreviousPeriod>" + previous + "</BalanceEndPreviousPeriod>")
        .L(4, "<ChangesItemsDuringPeriod>")
        .L(5, "<TotalChangesItemsDuringPeriod>" + change + "</TotalChangesItemsDuringPeriod>")
        .L(4, "</ChangesItemsDuringPeriod>")
        .L(3, "</ChangesNetAssetsItem>")
        .str();
  };
  // Changes are closing minus opening: 0 - 1000 = -1000 and 0 - 30 = -30.
  EXPECT_EQ(w.text,
            Frame(closedItem("資本金", "1000", "-1000") + closedItem("自己株式", "30", "-30")));
}

TEST(NetAssets, WithoutEquityAccountsOnlySelectIsWrittenWhateverTheKind) {
  for (std::int16_t kind : {1, 2}) {
    // A sales account carries no equity code, so for both kinds the frame holds only Select and
    // the write still succeeds.
    const auto w = Write({{1, "売上高", "", 0x40888000, 0, 0, Yen(10)}}, kind);
    EXPECT_EQ(w.result, 1);
    EXPECT_EQ(w.text, Frame("", kind));
  }
}

TEST(NetAssets, ReserveNameTestLooksAtTheLabelOnCharacterBoundaries) {
  // 別途積立金 hides at byte 1 of this name, behind a character whose trail
  // byte equals its first byte: it is no special reserve.
  const char hidden[] =
      "\x89\x95"
      "\xCA"
      "途積立金";
  // Expected: the bracketed and the spaced names are both written as 別途積立金 and add up to 10 + 40 =
  // 50; the hidden name joins 任意積立金 with 20; the kind-2 row adds nothing.
  const auto w = Write({
      {1, "【別途積立金】", "", kReserve, 0, Yen(10), Yen(10)},
      {2, hidden, "", kReserve, 0, Yen(20), Yen(20)},
      {3, "別途　積立金", "", kReserve, 0, Yen(40), Yen(40)},
      {4, "別途積立金(未)", "", kReserve, 2, Yen(80), Yen(80)},  // kind 2: no equity account
  });
  EXPECT_EQ(w.result, 1);
  EXPECT_EQ(w.text,
            Frame(BalancesItem("別途積立金", "50", "50") + BalancesItem("任意積立金", "20", "20")));
}

TEST(NetAssets, EachAccountIsCutToWholeYenBeforeSumming) {
  // Amounts are ten-thousandths of a yen, cut toward zero per account: each capital closing of
  // 6000 is 0.6 yen and becomes 0, so with zero openings no capital item is written, and -15000
  // and -19999 both become -1.
  const auto w = Write({
      {1, "資本金", "", kCapital, 0, 0, 6000},
      {2, "資本金", "", 0x80288040, 0, 0, 6000},
      {3, "自己株式", "", kTreasury, 0, -15000, -19999},
      {4, "自己株式２", "", kTreasury, 0, Yen(-2), Yen(-2)},
  });
  EXPECT_EQ(w.result, 1);
  // Treasury stock: previous -1 + -2, closing -1 + -2; movements -0.4999 and 0.
  EXPECT_EQ(w.text, Frame(BalancesItem("自己株式", "-3", "-3")));
}

TEST(NetAssets, NetIncomeWithUnchangedRetainedEarnings) {
  // Retained earnings of 700 at both ends still get a change block with total 0; the reason amount
  // is net income's movement, 600 - 100 = 500, not its closing balance of 600.
  const auto w = Write({
      {1, "繰越利益剰余金", "", kRetained, 0, Yen(700), Yen(700)},
      {2, "当期純利益", "", kNetIncome, 0, Yen(100), Yen(600)},
  });
  EXPECT_EQ(w.result, 1);
  EXPECT_EQ(w.text,
            Frame(Doc()
                      .L(3, "<ChangesNetAssetsItem>")
                      .L(4, "<AccountList>繰越利益剰余金</AccountList>")
                      .L(4, "<BalanceEndPreviousPeriod>700</BalanceEndPreviousPeriod>")
                      .L(4, "<ChangesItemsDuringPeriod>")
                      .L(5, "<TotalChangesItemsDuringPeriod>0</TotalChangesItemsDuringPeriod>")
                      .L(5, "<ChangesItem>")
                      .L(6, "<Reason>当期純利益</Reason>")
                      .L(6, "<Amount>500</Amount>")
                      .L(5, "</ChangesItem>")
                      .L(4, "</ChangesItemsDuringPeriod>")
                      .L(4, "<BalanceEndCurrentPeriod>700</BalanceEndCurrentPeriod>")
                      .L(3, "</ChangesNetAssetsItem>")
                      .str()));
}

TEST(NetAssets, AllZeroRetainedEarningsAreLeftOutWhateverTheNetIncome) {
  // Retained earnings that cut to zero at both ends, here 0 and 0 or 9999 and 5000 (both under one
  // yen), give no item, and then a missing net-income entry is no failure.
  EXPECT_EQ(Write({{1, "繰越利益剰余金", "", kRetained, 0, 0, 0},
                   {2, "当期純利益", "", kNetIncome, 0, 0, Yen(500)}})
                .text,
            Frame(""));
  // Without a net-income entry either: nothing to write, no failure.
  const auto w = Write({{1, "繰越利益剰余金", "", kRetained, 0, 9999, 5000}});
  EXPECT_EQ(w.result, 1);
  EXPECT_EQ(w.text, Frame(""));
}

TEST(NetAssets, RetainedEarningsWithoutNetIncomeEntryFailAfterTheItemsBefore) {
  const auto w = Write({
      {1, "資本金", "", kCapital, 0, Yen(1000), Yen(1000)},
      {2, "繰越利益剰余金", "", kRetained, 0, Yen(10), Yen(10)},
      {3, "自己株式", "", kTreasury, 0, Yen(-5), Yen(-5)},
  });
  // Nonzero retained earnings need a net-income entry: without one the write returns 0 once 資本金 is
  // out, so 自己株式 and the closing tag never appear.
  EXPECT_EQ(w.result, 0);
  EXPECT_EQ(w.text, Opening() + BalancesItem("資本金", "1000", "1000"));
}

TEST(NetAssets, OverflowOfAWholeYenSumFails) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::vector<EntrySpec> specs;
  // 10001 accounts of 922337203685477 yen each pass 2^63 yen.
  for (int i = 0; i < 10001; ++i) specs.push_back({i, "資本金", "", kCapital, 0, kMax, kMax});
  const auto w = Write(specs);
  // The sum overflows before any item is written, so only the two opening lines remain.
  EXPECT_EQ(w.result, 0);
  EXPECT_EQ(w.text, Opening());
}

TEST(NetAssets, FailedLinePartWayStopsTheSection) {
  // Line 5 is the BalanceEndCurrentPeriod of 資本金.
  const auto w = Write({{1, "資本金", "", kCapital, 0, Yen(1), Yen(2)}}, 1, 5);
  // The lines before the failing one stay, and nothing is written after it, not even closing tags.
  EXPECT_EQ(w.result, 0);
  EXPECT_EQ(w.text, Doc()
                        .L(2, "<StatementChangesNetAssets>")
                        .L(3, "<Select>1</Select>")
                        .L(3, "<ChangesNetAssetsItem>")
                        .L(4, "<AccountList>資本金</AccountList>")
                        .str());
}

TEST(NetAssets, CopyAllocationFailureEndsTheSections) {
  stmt_test::NullEnv inner;
  platform::FaultEnv env(inner);
  // Armed at 2, the expected text shows 資本金 written and the section stopping before 資本準備金 with its
  // tags left open.
  env.FailAllocation(platform::Allocation::AccountCopy, 2);
  const auto w = Write(
      {
          {1, "資本金", "", kCapital, 0, Yen(1), Yen(1)},
          {2, "資本準備金", "", 0x80282080, 0, Yen(1), Yen(1)},
      },
      1, 0, env);
  EXPECT_EQ(w.result, 0);
  EXPECT_EQ(w.text, Opening() + BalancesItem("資本金", "1", "1"));

  // Armed at 1, the very next copy fails: WriteItems writes nothing and returns 0, so the shared
  // lines hold only what WriteBalanceSheet wrote before its current-asset items.
  env.FailAllocation(platform::Allocation::AccountCopy, 1);
  const AccountSumList sums = MakeList({{1, "現金", "", 0x80888100, 0, 0, Yen(1)}});
  ClStatementSections sections(env, gUi);
  sections.SetSums(&sums);
  TestXmlLines lines;
  EXPECT_EQ(sections.WriteItems(&lines, 0x80880000, 5), 0);
  EXPECT_EQ(sections.WriteBalanceSheet(&lines), 0);
  EXPECT_EQ(lines.text,
            Doc().L(2, "<BalanceSheet>").L(3, "<Assets>").L(4, "<CurrentAssets>").str());
}

}  // namespace
