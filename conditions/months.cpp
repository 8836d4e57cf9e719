/*
 * Converts period dates into accounting months and month indexes, and fills the engine search
 * window from them. GetPeriodMonths gives the first and last accounting months, adding 100 to a
 * last month that wraps past December. The other functions use those numbers to validate a
 * selection, compare it with the introduction month, or write 1-based month indexes into the
 * window. Each call of GetPeriodMonths creates and discards its own engine period object.
 */
#include "conditions/months.h"

#include <cstring>
#include <memory>

#include "engine/engine.h"

namespace {

void PutEntry(StFINDINFO* window, int index, std::int16_t compare, std::int16_t value,
              std::int16_t join) {
  unsigned char* e = window->raw + index * StFINDINFO::kEntrySize;
  // Every entry gets the same item and value type; only compare, value and join differ.
  rec::PutI32(e, StFINDINFO::kItem, 17);
  rec::PutI16(e, StFINDINFO::kCompare, compare);
  rec::PutI16(e, StFINDINFO::kValueType, 2);
  rec::PutI16(e, StFINDINFO::kValue, value);
  rec::PutI16(e, StFINDINFO::kJoin, join);
}

void SetJoin(StFINDINFO* window, int index, std::int16_t join) {
  rec::PutI16(window->raw + index * StFINDINFO::kEntrySize, StFINDINFO::kJoin, join);
}

}  // namespace

void GetPeriodMonths(platform::Env& env, std::int32_t startDate, std::int32_t endDate,
                     std::int16_t* first, std::int16_t* last) {
  // These take the month digits of a YYYYMMDD integer: the remainder by 10000 leaves MMDD, and
  // dividing by 100 leaves MM.
  short periodFirst = static_cast<short>(startDate % 10000 / 100);
  short periodLast = static_cast<short>(endDate % 10000 / 100);

  // The engine decides which accounting month the first day belongs to: with
  // a closing day other than the month's end, the first day may already lie
  // in the next month.
  if (!env.MayAllocate(platform::Allocation::ClLdgPeriod)) return;
  auto period = std::make_unique<ClLdgPeriod>();
  period->SetPeriod(startDate, endDate);
  short closingDay = 0;
  period->GetClosingDayByEndDate(endDate, 0, &closingDay);
  period->SetClosingDay(closingDay);
  period->GetAMonthByDate(startDate, &periodFirst, 0);
  period.reset();

  // A last month below the first means the period crosses the year end, so first 4 and last 3 make
  // last 103.
  if (periodLast < periodFirst) periodLast = static_cast<short>(periodLast + 100);
  if (first != nullptr) *first = periodFirst;
  if (last != nullptr) *last = periodLast;
}

void GetMonthIndexes(std::int16_t periodFirst, std::int16_t periodLast, std::int16_t startMonth,
                     std::int16_t endMonth, std::int16_t* startIndex, std::int16_t* endIndex) {
  if (startIndex == nullptr || endIndex == nullptr) return;
  *startIndex = 1;
  *endIndex = 1;

  const int first = periodFirst;
  const int start = startMonth;
  const int end = endMonth;
  *startIndex = static_cast<std::int16_t>(start >= first ? start - first + 1 : start - first + 13);

  const int lastMonth = periodLast % 100;
  const bool wrapping = periodLast >= 100;
  int index;
  // In a wrapping period, an end month up to the last month lies in the next year. With first 4
  // and last 103, end 3 gives 12 and end 12 gives 9.
  if (lastMonth >= end) {
    index = wrapping ? end - first + 13 : end - first + 1;
  } else {
    index = end - first + 1;
  }
  *endIndex = static_cast<std::int16_t>(index);
}

MonthCheck CheckSelectedMonths(platform::Env& env, std::int16_t startMonth, std::int16_t endMonth,
                               std::int32_t periodStart, std::int32_t periodEnd) {
  const int s = startMonth;
  const int e = endMonth;
  if (s < 1 || s > 12) return MonthCheck::StartFault;
  if (e < 1 || e > 12) return MonthCheck::EndFault;

  std::int16_t first16 = 0, last16 = 0;
  GetPeriodMonths(env, periodStart, periodEnd, &first16, &last16);
  const int first = first16;
  const int lastMonth = last16 % 100;
  const bool wrapping = last16 >= 100;

  // Within one year the selection must lie between first and last and start no later than it ends.
  // Each of these faults is reported on the start.
  if (!wrapping) {
    if (s < first) return MonthCheck::StartFault;
    if (e > lastMonth) return MonthCheck::StartFault;
    if (first >= 1 && lastMonth <= 12 && s > e) return MonthCheck::StartFault;
  } else {
    // With first 4 and last 103, start 6 with end 5 is an end fault, as is start 2 with end 4. A
    // month strictly between the last and the first month is a start fault.
    if (first < s && s <= 12 && first <= e && e < s) return MonthCheck::EndFault;
    if (1 <= s && s <= lastMonth && (s > e || e > lastMonth)) return MonthCheck::EndFault;
    if (lastMonth < s && s < first) return MonthCheck::StartFault;
    if (lastMonth < e && e < first) return MonthCheck::StartFault;
  }
  return MonthCheck::Pass;
}

bool EndsBeforeIntroduction(platform::Env& env, std::int16_t startMonth, std::int16_t endMonth,
                            std::int32_t periodStart, std::int32_t periodEnd,
                            std::int16_t introMonthIndex) {
  std::int16_t first = 0, last = 0;
  GetPeriodMonths(env, periodStart, periodEnd, &first, &last);
  std::int16_t startIndex = 0, endIndex = 0;
  GetMonthIndexes(first, last, startMonth, endMonth, &startIndex, &endIndex);
  // Only the end matters: a selection may start before the introduction
  // month as long as it reaches it.
  return endIndex < introMonthIndex;
}

int BuildSearchWindow(platform::Env& env, StFINDINFO* window, const StDATAINFO* data,
                      std::int32_t startMonth, std::int32_t endMonth) {
  if (window == nullptr || data == nullptr) return 0;
  // Unused entries and every filler byte must be zero, whatever the caller
  // passed in.
  std::memset(window->raw, 0, sizeof window->raw);

  std::int16_t first = 0, last = 0;
  GetPeriodMonths(env, rec::I32(data->raw, StDATAINFO::kPeriodStart),
                  rec::I32(data->raw, StDATAINFO::kPeriodEnd), &first, &last);
  // The window is already zeroed, so a refused period leaves it empty and returns 0.
  if (first == 0) return 0;  // outputs left unwritten: no period object
  const auto start = static_cast<std::int16_t>(startMonth);
  const auto end = static_cast<std::int16_t>(endMonth);
  std::int16_t startIndex = 0, endIndex = 0;
  GetMonthIndexes(first, last, start, end, &startIndex, &endIndex);

  // Entry 0 holds the start index joined to entry 1, which holds the end index. Each entry added
  // below changes the previous entry's join to 2.
  PutEntry(window, 0, 4, startIndex, 1);
  PutEntry(window, 1, 6, endIndex, 0);
  int lastEntry = 1;

  if (rec::I32(data->raw, StDATAINFO::kExtraPeriodFlag) == 1 && endIndex == 6) {
    SetJoin(window, lastEntry, 2);
    PutEntry(window, ++lastEntry, 1, 15, 0);
  }
  // Ending on the period's last month appends one more entry, so with both conditions true the
  // window has four entries.
  if (end == last % 100) {
    SetJoin(window, lastEntry, 2);
    PutEntry(window, ++lastEntry, 1, 18, 0);
  }
  return 1;
}
