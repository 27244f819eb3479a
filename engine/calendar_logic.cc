/*
 * Turns page moves into single builds of the grid builder and answers queries from the result of
 * the last build. Month layouts move by calendar months, while other layouts step from the first
 * or last dated cell of the current page, so a page must be built before paging. The paging
 * direction lives in the builder and has to be set before the build that reads it. The look-ups at
 * the end are independent of the page: they resolve the time zone, then go through a cache keyed
 * by it.
 */
#include "engine/calendar_logic.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "engine/calendar_platform_api.h"

namespace {

// Tests whether y-m-d lies before a, not the reverse; IsAfter takes its arguments in the same
// order.
constexpr bool IsBefore(const CCalendarSolarDate& a, int32_t y, int32_t m, int32_t d) {
  if (y != a.year) return y < a.year;
  if (m != a.month) return m < a.month;
  return d < a.day;
}

constexpr bool IsAfter(const CCalendarSolarDate& a, int32_t y, int32_t m, int32_t d) {
  if (y != a.year) return y > a.year;
  if (m != a.month) return m > a.month;
  return d > a.day;
}

}  // namespace

// The zone is set ahead of the build because the build reads today's date, which would otherwise
// fix an unset zone from the local offset.
void CCalendarLogic::InitCalendarLogic(int32_t language) {
  switch (language) {
    case 1:  // chs
    case 4:  // cht
      g_mac_timezone = 8;
      break;
    case 2:  // kor
    case 7:  // jpn
      g_mac_timezone = 9;
      break;
    default:  // the first reading of today fixes it from the local offset
      break;
  }
  builder_._BuildCalendar(0, 0, 0);
}

void CCalendarLogic::Build() {
  const CCalendarSolarDate today = GetToday();
  const CCalendarSolarDate page = builder_.PageDate();
  if (page.year == today.year && page.month == today.month && page.day == today.day) {
    // Passing the explicit date keeps the current paging direction, whereas (0, 0, 0) would clear
    // it and could move the date to another row.
    builder_._BuildCalendar(page.year, page.month, page.day);
  } else {
    builder_._BuildCalendar(0, 0, 0);
  }
}

void CCalendarLogic::GotoToday() { builder_._BuildCalendar(0, 0, 0); }

void CCalendarLogic::GotoPreviousPage() {
  const int32_t mode = builder_.Config().GetDispMonth();
  if (mode == 2 || mode == 3) {
    const CCalendarSolarDate page = builder_.PageDate();
    const bool january = page.month <= 1;
    // Day 1 exists in each month, so the step never needs shortening: 31 January 2024 goes to 1
    // December 2023. Stepping to December 1899 is rejected by the builder and the old page stays.
    builder_._BuildCalendar(january ? page.year - 1 : page.year, january ? 12 : page.month - 1, 1);
    return;
  }
  builder_.SetPagingDirection(kDirectionEndsAtDate);
  // The first day cell skips blanks and month markers, so the new page ends on the day just before
  // the earliest real date shown.
  const CCalendarSolarDate target = CalendarPlatformApi::GetNewDateByOffsetDays(builder_.FirstDayCell().GetDate(), -1);
  // A day that cannot be formed must not read as (0, 0, 0), which means today.
  builder_._BuildCalendar(target.year, target.month, target.year == 0 ? -1 : target.day);
}

void CCalendarLogic::GotoNextPage() {
  const int32_t mode = builder_.Config().GetDispMonth();
  if (mode == 2 || mode == 3) {
    const CCalendarSolarDate page = builder_.PageDate();
    const bool december = page.month >= 12;
    builder_._BuildCalendar(december ? page.year + 1 : page.year, december ? 1 : page.month + 1, 1);
    return;
  }
  builder_.SetPagingDirection(kDirectionStartsAtDate);
  const CCalendarSolarDate target = CalendarPlatformApi::GetNewDateByOffsetDays(builder_.LastDayCell().GetDate(), 1);
  // As in GotoPreviousPage, day -1 makes the builder reject a failed date instead of jumping to
  // today.
  builder_._BuildCalendar(target.year, target.month, target.year == 0 ? -1 : target.day);
}

void CCalendarLogic::GotoSpecifiedDate(int32_t year, int32_t month, int32_t day) {
  // Both ends of the page count as inside it. A date already shown gets no direction and is laid
  // out with the configured passed weeks before it.
  if (IsBefore(builder_.FirstDayCell().GetDate(), year, month, day)) {
    builder_.SetPagingDirection(kDirectionEndsAtDate);
  } else if (IsAfter(builder_.LastDayCell().GetDate(), year, month, day)) {
    builder_.SetPagingDirection(kDirectionStartsAtDate);
  } else {
    builder_.SetPagingDirection(kDirectionNone);
  }
  builder_._BuildCalendar(year, month, day);
}

void CCalendarLogic::GotoTodayOffsetMonth(int32_t offset) {
  int32_t ty = 0;
  int32_t tm = 0;
  int32_t td = 0;
  int32_t tw = 0;
  CalendarPlatformApi::GetTodayDate(ty, tm, td, tw);

  const int32_t mode = builder_.Config().GetDispMonth();
  if (mode == 3 || mode == 2) {
    // Both month layouts page by months, as the previous/next steps do: stepping a fixing
    // page by weeks skipped every month that began and ended between two steps, leaving
    // its days on no page. Month arithmetic in 64 bits: any int32 offset is safe, and a
    // year the builder does not accept is simply rejected there.
    const int64_t c = int64_t{tm} + offset;
    int64_t year = ty;
    int64_t month = 0;
    if (offset > 0) {
      // Subtracting 1 keeps December in its own year: from March, offset 9 gives c = 12 and adds 0
      // years, offset 10 gives c = 13 and adds 1.
      year = ty + (c - 1) / 12;
      month = c % 12;
    } else {
      // Division truncates towards zero, so c <= 0 needs one more year off: from March, offset -3
      // gives c = 0 and last year, offset -15 gives c = -12 and two years back.
      if (offset < 0) year = ty + c / 12 - (c <= 0 ? 1 : 0);
      // Reducing the offset first keeps the sum between 0 and 23 before the last remainder: March
      // with offset -4 gives (3 - 4 + 12) % 12 = 11.
      month = (tm + (offset % 12) + 12) % 12;
    }
    // Remainder 0 stands for December, in both branches.
    if (month == 0) month = 12;
    const int32_t y = static_cast<int32_t>(
        std::clamp<int64_t>(year, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    const int32_t m = static_cast<int32_t>(month);
    // A fixing page lays its month out down to the date's row: built on the month's last
    // day it shows the whole month, however early today's day lies.
    const int32_t length = CCalendarLogicBuild::_GetMaxDaysOfSolarMonth(y, m);
    // In the entire layout today's day is cut to the month's length, so 31 January plus one month
    // gives 28 or 29 February. For a year outside 1900-2099 the length is -1, and the builder
    // rejects the date.
    const int32_t d = mode == 2 ? length : std::min(td, length);
    std::printf("%d-%d-%d", y, m, d);
    builder_._BuildCalendar(y, m, d);
    return;
  }

  // Uses the same clamp as the builder's row count, so a step equals the page height: offset -2
  // with 5 rows is -70 days. With 0 rows each offset lands on today.
  const int64_t rows = std::clamp(builder_.Config().GetMaxRows(), 0, CCalendarLogicBuild::kMaxRows);
  int32_t y = 0;
  int32_t m = 0;
  int32_t d = 0;
  int32_t w = 0;
  // Clears any direction left by earlier paging, so each offset places its date in the same row.
  builder_.SetPagingDirection(kDirectionNone);
  if (!CalendarPlatformApi::GetNewDateByOffsetDays(ty, tm, td, int64_t{offset} * rows * 7, y, m, d, w)) {
    // No calendar date that far away: keep the page, as for any rejected date.
    std::printf("build-logic out of range");
    builder_._BuildCalendar(0, 0, -1);
    return;
  }
  std::printf("build-logic %d-%d-%d", y, m, d);
  builder_._BuildCalendar(y, m, d);
}

int32_t CCalendarLogic::GetContentRows() const { return static_cast<int32_t>(builder_.VisibleRows().size()); }

int32_t CCalendarLogic::GetContentColumns() const {
  return static_cast<int32_t>(builder_.VisibleColumns().size());
}

CCalendarItem CCalendarLogic::GetContentItem(int32_t row, int32_t column) const {
  if (row < 0 || row >= GetContentRows() || column < 0 || column >= GetContentColumns()) return CCalendarItem();
  const auto& rows = builder_.Rows();
  // Visible indexes are mapped to grid positions first, since hidden rows or columns shift them.
  // The cell is returned by value and stays valid after a rebuild.
  return rows[builder_.VisibleRows()[row]].items[builder_.VisibleColumns()[column]];
}

int32_t CCalendarLogic::GetCalendarWeekByColumns(int32_t column) const {
  if (column < 0 || column >= GetContentColumns()) return -1;
  // With a Monday start (1), grid position 6 gives 7 % 7 = 0, Sunday. The start day comes from the
  // current options, so rebuild after changing it.
  return (builder_.VisibleColumns()[column] + builder_.StartDayOfWeek()) % 7;
}

int32_t CCalendarLogic::GetWeekNumberCount() const {
  return static_cast<int32_t>(builder_.WeekNumberSpans().size());
}

tagWeekNumberSpan CCalendarLogic::GetWeekNumberItem(int32_t index) const {
  if (index < 0 || index >= GetWeekNumberCount()) return tagWeekNumberSpan{};
  return builder_.WeekNumberSpans()[index];
}

// A rejected date leaves this unchanged, so it can differ from the date last asked for.
CCalendarSolarDate CCalendarLogic::GetContentDate() const { return builder_.PageDate(); }

CCalendarSolarDate CCalendarLogic::GetToday() const {
  CCalendarSolarDate today{0, 0, 0, 0};
  CalendarPlatformApi::GetTodayDate(today.year, today.month, today.day, today.dayOfWeek);
  return today;
}

bool CCalendarLogic::IsTodayInBoard() const { return builder_.IsTodayInPage(); }

// --- Look-ups -------------------------------------------------------------------

namespace {

// The engine's zone, fixed from the local offset when still unset.
int32_t LookupZone() { return static_cast<int32_t>(CalendarPlatformApi::PlatformGetTimeZoneValue()); }

std::string FestivalKey(int32_t zone, int32_t language, CCalendarSolarDate date) {
  // Five 32-bit numbers take at most 55 characters and the punctuation 8, so the key is never cut
  // short; a cut key could match another date's entry.
  char buf[80];
  std::snprintf(buf, sizeof buf, "%d/(%d)-(%.4d-%.2d-%.2d)", zone, language, date.year, date.month, date.day);
  return buf;
}

// Answers from the cache, or computes, stores and answers.
template <typename Map, typename Compute>
typename Map::mapped_type Memo(Map& cache, std::string key, Compute compute) {
  if (const auto hit = cache.find(key); hit != cache.end()) return hit->second;
  const typename Map::mapped_type value = compute();
  cache.emplace(std::move(key), value);
  return value;
}

}  // namespace

CCalendarLunarDate CCalendarLogic::ConverterLunar(CCalendarSolarDate date) {
  return lunarCache_.Get(LookupZone(), date, [&] { return solarTerms_.ConverterFromTables(date); });
}

int32_t CCalendarLogic::Check24Sekki(CCalendarSolarDate date) {
  return solarTermCache_.Get(LookupZone(), date,
                             [&] { return solarTerms_.Check24SekkiFromTables(date.year, date.month, date.day); });
}

int32_t CCalendarLogic::CheckFestivalSolar(int32_t language, CCalendarSolarDate date) {
  return Memo(solarFestivalCache_, FestivalKey(LookupZone(), language, date),
              [&] { return festival_.GetFestivalBySolar(language, date); });
}

int32_t CCalendarLogic::CheckFestivalLunar(int32_t language, CCalendarSolarDate date) {
  return Memo(lunarFestivalCache_, FestivalKey(LookupZone(), language, date),
              [&] { return festival_.GetFestivalByLunar(language, date); });
}

// One lunar festival look-up can add two entries, because its rules may also fill the lunar date
// cache.
size_t CCalendarLogic::LookupCacheEntries() const {
  return lunarCache_.Entries() + solarTermCache_.Entries() + solarFestivalCache_.size() + lunarFestivalCache_.size();
}
