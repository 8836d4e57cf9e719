/*
 * Checks the fiscal-month helpers against fixed periods. GetPeriodMonths turns a period's first
 * and last dates into month numbers, and a month after a year boundary carries 100, so April to
 * March gives 4 and 103. GetMonthIndexes maps selected calendar months to 1-based positions in
 * that year. CheckSelectedMonths applies its rules in a fixed order and names the first side that
 * fails. BuildSearchWindow turns a selection into the 136-byte window record. Every test runs on
 * HostTest's FaultEnv, so the period object's allocation can be made to fail.
 */
#include "conditions/months.h"

#include <array>
#include <cstring>

#include "fixture.h"

namespace {

using cnd_test::HostTest;

// Inclusive first and last dates of a fiscal period as yyyymmdd integers.
struct Period {
  std::int32_t start, end;
};
// A calendar year, the simplest case: month numbers 1 to 12 with no carry.
constexpr Period kJanDec{20220101, 20221231};
// Crosses the year boundary, so its last month is reported as 103.
constexpr Period kAprMar{20220401, 20230331};
// Starts on the 21st, so by the engine's closing day its first month is 2, not 1.
constexpr Period kJan21{20220121, 20230120};
// A half year that ends inside one calendar year: months 4 to 9 with no carry.
constexpr Period kAprSep{20220401, 20220930};
// Eleven months that end in February, one short of a full April year; rules 8 to 10 use it.
constexpr Period kAprFeb{20220401, 20230228};

class MonthsTest : public HostTest {};

// Expected first and last month numbers for one period.
struct PeriodCase {
  Period period;
  std::int16_t first, last;
};

TEST_F(MonthsTest, PeriodMonthsFollowTheEngine) {
  const PeriodCase cases[] = {
      {kJanDec, 1, 12},
      {kAprMar, 4, 103},
      // Closing day 20: the engine puts 21 January into month 2.
      {kJan21, 2, 101},
      {kAprSep, 4, 9},
  };
  for (const PeriodCase& c : cases) {
    std::int16_t first = 0, last = 0;
    // Both outputs start at 0, so a value that is not written shows up as a failure.
    GetPeriodMonths(*env_, c.period.start, c.period.end, &first, &last);
    EXPECT_EQ(first, c.first) << c.period.start;
    EXPECT_EQ(last, c.last) << c.period.start;
  }
  // A null last pointer is allowed; only the first month is written.
  std::int16_t firstOnly = 0;
  GetPeriodMonths(*env_, kAprMar.start, kAprMar.end, &firstOnly, nullptr);
  EXPECT_EQ(firstOnly, 4);
}

TEST_F(MonthsTest, FailedPeriodObjectLeavesOutputsUnwritten) {
  // With the period object failing, the call gives no months at all.
  env_->FailAllocation(platform::Allocation::ClLdgPeriod);
  // The 77 and 88 sentinels show that neither output is written on failure.
  std::int16_t first = 77, last = 88;
  GetPeriodMonths(*env_, kAprMar.start, kAprMar.end, &first, &last);
  EXPECT_EQ(first, 77);
  EXPECT_EQ(last, 88);
}

// Fiscal first and last month numbers, the selected start and end months, and their expected
// positions.
struct IndexCase {
  std::int16_t first, last, start, end, startIndex, endIndex;
};

TEST_F(MonthsTest, MonthIndexesWithinTheFiscalYear) {
  // Worked case {4, 103, 10, 3, 7, 12}: counting from April as 1, October is 7 and March is 12.
  // Likewise January is 10 and December is 9.
  const IndexCase cases[] = {
      {1, 12, 1, 12, 1, 12},  {1, 12, 5, 5, 5, 5},    {4, 103, 4, 3, 1, 12},
      {4, 103, 12, 12, 9, 9}, {4, 103, 1, 1, 10, 10}, {4, 103, 10, 3, 7, 12},
      {4, 103, 4, 12, 1, 9},  {2, 101, 2, 1, 1, 12},  {4, 9, 4, 9, 1, 6},
  };
  for (const IndexCase& c : cases) {
    std::int16_t s = 0, e = 0;
    GetMonthIndexes(c.first, c.last, c.start, c.end, &s, &e);
    EXPECT_EQ(s, c.startIndex) << c.first << "/" << c.last << " " << c.start;
    EXPECT_EQ(e, c.endIndex) << c.first << "/" << c.last << " " << c.end;
  }
  // With a null end pointer the start output stays 55 too, so one null output leaves both
  // unwritten.
  std::int16_t only = 55;
  GetMonthIndexes(4, 103, 4, 3, &only, nullptr);
  EXPECT_EQ(only, 55);
}

// A period with its selected months and the verdict expected for them.
struct CheckCase {
  Period period;
  std::int16_t start, end;
  MonthCheck expected;
};

TEST_F(MonthsTest, SelectedMonthsRulesInOrder) {
  using enum MonthCheck;
  // Each commented rule number is the check that should decide the case. The uncommented cases at
  // the end all pass.
  const CheckCase cases[] = {
      {kJanDec, 0, 5, StartFault},    // rule 1
      {kJanDec, 13, 13, StartFault},  // rule 1 before rule 2
      {kJanDec, 1, 13, EndFault},     // rule 2
      {kJanDec, 1, 0, EndFault},      // rule 2
      {kAprSep, 3, 9, StartFault},    // rule 4
      {kAprSep, 4, 10, StartFault},   // rule 5
      {kJanDec, 5, 4, StartFault},    // rule 6
      {kAprMar, 6, 5, EndFault},      // rule 7
      {kAprMar, 2, 1, EndFault},      // rule 8
      {kAprFeb, 1, 3, EndFault},      // rule 8: end past the last month
      {kAprFeb, 3, 5, StartFault},    // rule 9
      {kAprFeb, 4, 3, StartFault},    // rule 10
      {kJan21, 1, 12, EndFault},      // rule 8
      {kJanDec, 1, 12, Pass},        {kJanDec, 12, 12, Pass}, {kAprMar, 12, 3, Pass},
      {kAprMar, 4, 3, Pass},         {kAprMar, 4, 4, Pass},   {kAprMar, 1, 3, Pass},
      {kJan21, 2, 1, Pass},          {kAprSep, 4, 9, Pass},
  };
  // The arguments are the selected months first and then the period dates, the reverse of
  // CheckCase's field order.
  for (const CheckCase& c : cases) {
    EXPECT_EQ(CheckSelectedMonths(*env_, c.start, c.end, c.period.start, c.period.end), c.expected)
        << c.period.start << " " << c.start << "-" << c.end;
  }
}

TEST_F(MonthsTest, IntroductionMonthLimitsTheEndOnly) {
  // Apr-Mar year: June is index 3, before an introduction index of 4, so the result is true. July
  // is index 4, not before it, so false.
  EXPECT_TRUE(EndsBeforeIntroduction(*env_, 4, 6, kAprMar.start, kAprMar.end, 4));   // end index 3
  EXPECT_FALSE(EndsBeforeIntroduction(*env_, 4, 7, kAprMar.start, kAprMar.end, 4));  // end index 4
  // Only the end is compared: March is index 12, not before 12, whatever the start.
  EXPECT_FALSE(EndsBeforeIntroduction(*env_, 5, 3, kAprMar.start, kAprMar.end, 12));
  // An introduction index of 0 never triggers, since no index is below it.
  EXPECT_FALSE(EndsBeforeIntroduction(*env_, 4, 4, kAprMar.start, kAprMar.end, 0));
}

// One window entry as the engine reads it: item, compare, value type, value
// and join, little-endian, all other bytes zero.
struct Entry {
  // Values that each fit in one byte. Expected writes only the low byte, and the higher bytes of
  // each little-endian field stay zero.
  int compare, value, join;
};

// Each entry takes 34 bytes, so four entries fill exactly 136. The array is value-initialised, so
// every byte not set stays zero.
std::array<unsigned char, 136> Expected(std::initializer_list<Entry> entries) {
  std::array<unsigned char, 136> bytes{};
  int i = 0;
  for (const Entry& e : entries) {
    // i++ advances the slot after taking its offset: 0, 34, 68, 102.
    unsigned char* p = bytes.data() + 34 * i++;
    p[0] = 17;
    p[6] = static_cast<unsigned char>(e.compare);
    p[10] = 2;
    p[18] = static_cast<unsigned char>(e.value);
    p[30] = static_cast<unsigned char>(e.join);
  }
  return bytes;
}

// A zeroed data record that holds only the period and the extra-period flag, the fields
// BuildSearchWindow reads.
StDATAINFO Data(Period period, std::int32_t extraFlag) {
  StDATAINFO data{};
  rec::PutI32(data.raw, StDATAINFO::kPeriodStart, period.start);
  rec::PutI32(data.raw, StDATAINFO::kPeriodEnd, period.end);
  rec::PutI32(data.raw, StDATAINFO::kExtraPeriodFlag, extraFlag);
  return data;
}

// A window case: the period, the extra flag, the selected months and the full expected bytes.
struct WindowCase {
  const char* name;
  Period period;
  std::int32_t extraFlag, start, end;
  std::array<unsigned char, 136> bytes;
};

TEST_F(MonthsTest, SearchWindowBytes) {
  // Worked case "Apr-Mar 10-3": October and March are indexes 7 and 12, so the first two entries
  // carry 7 and 12. The flag changes how many entries follow and their values.
  const WindowCase cases[] = {
      {"Jan-Dec 1-12", kJanDec, 0, 1, 12, Expected({{4, 1, 1}, {6, 12, 2}, {1, 18, 0}})},
      {"Apr-Mar 10-3", kAprMar, 0, 10, 3, Expected({{4, 7, 1}, {6, 12, 2}, {1, 18, 0}})},
      {"Apr-Mar 4-12", kAprMar, 0, 4, 12, Expected({{4, 1, 1}, {6, 9, 0}})},
      {"Apr-Mar flag 4-9", kAprMar, 1, 4, 9, Expected({{4, 1, 1}, {6, 6, 2}, {1, 15, 0}})},
      {"Apr-Mar flag 4-3", kAprMar, 1, 4, 3, Expected({{4, 1, 1}, {6, 12, 2}, {1, 18, 0}})},
      {"Apr-Mar flag 2 4-9", kAprMar, 2, 4, 9, Expected({{4, 1, 1}, {6, 6, 0}})},
      {"Apr-Sep flag 4-9", kAprSep, 1, 4, 9,
       Expected({{4, 1, 1}, {6, 6, 2}, {1, 15, 2}, {1, 18, 0}})},
      {"21 Jan 2-1", kJan21, 0, 2, 1, Expected({{4, 1, 1}, {6, 12, 2}, {1, 18, 0}})},
  };
  for (const WindowCase& c : cases) {
    StFINDINFO window;
    // The 0xA5 fill means every byte the expected array holds as zero must really have been
    // cleared by the call.
    std::memset(window.raw, 0xA5, sizeof window.raw);  // whatever the caller left there
    StDATAINFO data = Data(c.period, c.extraFlag);
    BuildSearchWindow(*env_, &window, &data, c.start, c.end);
    EXPECT_EQ(0, std::memcmp(window.raw, c.bytes.data(), 136)) << c.name;
  }
}

TEST_F(MonthsTest, SearchWindowNeedsBothRecords) {
  StFINDINFO window;
  std::memset(window.raw, 0xA5, sizeof window.raw);
  // Without a data record the call returns 0 and leaves the window as it was.
  EXPECT_EQ(BuildSearchWindow(*env_, &window, nullptr, 1, 12), 0);
  EXPECT_EQ(window.raw[0], 0xA5);
  StDATAINFO data = Data(kJanDec, 0);
  // Without a window it also returns 0.
  EXPECT_EQ(BuildSearchWindow(*env_, nullptr, &data, 1, 12), 0);  // no crash
  // With both records present it returns 1.
  EXPECT_EQ(BuildSearchWindow(*env_, &window, &data, 1, 12), 1);
}

// Without the period object there are no period months: indexes reckoned
// from 0 would name months 2 to 13 of a January-December year, a window that
// would quietly leave out the first month.
TEST_F(MonthsTest, SearchWindowWithoutPeriodMonthsIsAFailure) {
  // The period object fails, so no period months exist.
  env_->FailAllocation(platform::Allocation::ClLdgPeriod);
  StFINDINFO window;
  std::memset(window.raw, 0xA5, sizeof window.raw);
  StDATAINFO data = Data(kJanDec, 0);
  // The call reports failure rather than building a window from indexes reckoned from 0.
  EXPECT_EQ(BuildSearchWindow(*env_, &window, &data, 1, 12), 0);
  // The window is not left as the caller filled it: all 136 bytes come back zero.
  const std::array<unsigned char, 136> zero{};
  EXPECT_EQ(0, std::memcmp(window.raw, zero.data(), 136));
}

}  // namespace
