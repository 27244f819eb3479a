/*
 * Supplies the current local date, the whole-hour time-zone offset and date arithmetic. Dates are
 * turned into a count of days since 1970-01-01, shifted or normalized there, and turned back
 * together with their weekday. The offset is a shared global, read from the clock on first need
 * and then reused, so a later change of the system's zone or daylight saving time is not picked up
 * while it is set.
 */
#include "engine/calendar_platform_api.h"

#include <chrono>

int32_t g_mac_timezone = kTimeZoneUnset;

namespace {

using namespace std::chrono;

CalendarPlatformApi::NowSource g_nowSource = nullptr;

// Days since 1970-01-01 of the first and last day chrono's calendar can name.
const int64_t kMinDayCount = sys_days{year::min() / January / 1}.time_since_epoch().count();
const int64_t kMaxDayCount = sys_days{year::max() / December / 31}.time_since_epoch().count();

// Day count of (year, month, day) with months and days rolled over; nullopt-like
// false when the year leaves the representable range.
bool DayCount(int64_t y, int64_t m, int64_t d, int64_t& out) {
  // Months are counted from year 0 so that any month number rolls over: month 14, day 0 of 2024
  // becomes February 2025, and day 0 then steps back to 31 January 2025.
  const int64_t months = y * 12 + (m - 1);  // y fits 32 bits, so no overflow here
  int64_t ny = months / 12;
  int64_t nm = months % 12;
  // Division truncates toward zero, so a negative remainder is moved into the year before: month 0
  // of year 0 is December of year -1.
  if (nm < 0) {
    nm += 12;
    --ny;
  }
  // Must come before the year is built, since chrono's year cannot hold values outside this range.
  if (ny < int{year::min()} || ny > int{year::max()}) return false;
  const sys_days first{year{static_cast<int>(ny)} / month{static_cast<unsigned>(nm + 1)} / 1};
  out = first.time_since_epoch().count() + (d - 1);
  // The day may still carry the count out of range even when the month is inside it.
  return out >= kMinDayCount && out <= kMaxDayCount;
}

void FromDayCount(int64_t count, int32_t& y, int32_t& m, int32_t& d, int32_t& w) {
  const sys_days day{days{count}};
  const year_month_day ymd{day};
  y = int{ymd.year()};
  m = static_cast<int32_t>(unsigned{ymd.month()});
  d = static_cast<int32_t>(unsigned{ymd.day()});
  w = static_cast<int32_t>(weekday{day}.c_encoding());
}

}  // namespace

void CalendarPlatformApi::SetNowSource(NowSource source) { g_nowSource = source; }

// Returns false when the clock reports -1 or the conversion fails; callers then leave their
// results as they were.
bool CalendarPlatformApi::LocalNow(std::tm& out) {
  const std::time_t now = g_nowSource ? g_nowSource() : std::time(nullptr);
  return now != static_cast<std::time_t>(-1) && localtime_r(&now, &out) != nullptr;
}

void CalendarPlatformApi::ResolveTimeZone() {
  if (g_mac_timezone != kTimeZoneUnset) return;
  std::tm local{};
  if (!LocalNow(local)) return;
  // An offset of 5.5 hours is kept as 5, and -3.5 as -3.
  g_mac_timezone = static_cast<int32_t>(local.tm_gmtoff / 3600);  // truncates toward zero
}

void CalendarPlatformApi::GetTodayDate(int32_t& year, int32_t& month, int32_t& day, int32_t& dayOfWeek) {
  std::tm local{};
  if (!LocalNow(local)) return;
  if (g_mac_timezone == kTimeZoneUnset) g_mac_timezone = static_cast<int32_t>(local.tm_gmtoff / 3600);
  year = local.tm_year + 1900;
  month = local.tm_mon + 1;
  day = local.tm_mday;
  dayOfWeek = local.tm_wday;
}

// Rewrites the date in place, so 2023-02-29 becomes 2023-03-01 with weekday 3 (0 is Sunday). A
// date out of range leaves all four values unchanged.
void CalendarPlatformApi::FixDateAndGetWeek(int32_t& year, int32_t& month, int32_t& day, int32_t& dayOfWeek) {
  int64_t count = 0;
  if (!DayCount(year, month, day, count)) return;
  FromDayCount(count, year, month, day, dayOfWeek);
}

bool CalendarPlatformApi::GetNewDateByOffsetDays(int32_t year, int32_t month, int32_t day, int64_t offset,
                                                 int32_t& outYear, int32_t& outMonth, int32_t& outDay,
                                                 int32_t& outDayOfWeek) {
  int64_t count = 0;
  if (!DayCount(year, month, day, count)) return false;
  // |offset| beyond the calendar's whole span can only fail; checking first keeps the sum in range.
  constexpr int64_t kSpan = int64_t{1} << 40;
  if (offset > kSpan || offset < -kSpan) return false;
  count += offset;
  if (count < kMinDayCount || count > kMaxDayCount) return false;
  FromDayCount(count, outYear, outMonth, outDay, outDayOfWeek);
  return true;
}

CCalendarSolarDate CalendarPlatformApi::GetNewDateByOffsetDays(CCalendarSolarDate date, int64_t offset) {
  CCalendarSolarDate out{0, 0, 0, 0};
  if (!GetNewDateByOffsetDays(date.year, date.month, date.day, offset, out.year, out.month, out.day,
                              out.dayOfWeek)) {
    // Month 0 and day 0 occur in no real date, so callers can tell failure from a result.
    return CCalendarSolarDate{0, 0, 0, 0};
  }
  return out;
}

double CalendarPlatformApi::PlatformGetTimeZoneValue() {
  ResolveTimeZone();
  return static_cast<double>(g_mac_timezone);
}
