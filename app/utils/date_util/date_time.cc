/*
 * Converts between instants, counted in microseconds from 1970, and calendar fields. The private
 * constructor clamps the count, looks up the zone offset and derives the date and weekday from a
 * day number. fromFields works the other way: it normalises the fields to a wall time and, for a
 * local value, tries zone offsets until one fits, then hands the instant to that constructor.
 * Splitting into days and seconds uses floor division, so times before 1970 land on the right day.
 */
#include "utils/date_util/date_time.h"

#include <time.h>

#include <algorithm>
#include <ostream>

#include <fmt/format.h>

namespace moravin {
namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;

// Rounds toward the past where plain division rounds toward zero: floorDiv(-1, 86400) is -1, so
// one second before 1970 belongs to day -1. `b` must not be 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days from 1970-01-01 to y-m-d of the proleptic Gregorian calendar (m 1..12, d 1..31).
// Works on 400-year eras so that every year of our +-273,790-year range is exact.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last, where it shifts no other month.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = floorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;                                  // [0, 399]
  // The 153 / 5 term gives the days before each month counted from March: 0 for March, 31 for
  // April, 61 for May.
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // [0, 365]
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;          // [0, 146096]
  // An era of 400 years has 146,097 days, and 719,468 days lie between 0000-03-01 and 1970-01-01,
  // which therefore comes out as 0.
  return era * 146'097 + doe - 719'468;
}

struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// The inverse of daysFromCivil. Day 0 becomes 719,468: era 4, day 135,080 of the era, year 369,
// day 306 of the March-based year, hence 1970-01-01.
Civil civilFromDays(std::int64_t z) {
  z += 719'468;
  const std::int64_t era = floorDiv(z, 146'097);
  const std::int64_t doe = z - era * 146'097;                                // [0, 146096]
  // The terms take out the leap days so that dividing by 365 gives whole years; without them the
  // last days of an era would spill into a later year.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;  // [0, 399]
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);          // [0, 365]
  const std::int64_t mp = (5 * doy + 2) / 153;                               // [0, 11]
  const unsigned d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const unsigned m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

// Offset of the process's local zone from UTC at the instant `seconds`; 0 when the C
// library cannot convert that instant.
std::int64_t localOffsetAt(std::int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm parts {};
  if (localtime_r(&t, &parts) == nullptr) return 0;
  return parts.tm_gmtoff;
}

// Takes 128 bits so that callers can multiply and add first and clamp afterwards, without
// overflowing 64 bits on the way.
std::int64_t clampMicros(__int128 micros) {
  const __int128 limit = DateTime::kMaxMicros;
  return static_cast<std::int64_t>(std::clamp(micros, -limit, limit));
}

}  // namespace

DateTime::DateTime() : DateTime(0, true) {}

DateTime::DateTime(std::int64_t micros, bool isUtc) : micros_(std::clamp(micros, -kMaxMicros, kMaxMicros)), utc_(isUtc) {
  const std::int64_t seconds = floorDiv(micros_, kMicrosPerSecond);
  // One microsecond before 1970 is second -1 with 999,999 left over, which reads as
  // 23:59:59.999999 of the previous day.
  const std::int64_t subSecond = micros_ - seconds * kMicrosPerSecond;  // [0, 999999]
  offsetSeconds_ = utc_ ? 0 : static_cast<int>(localOffsetAt(seconds));
  const std::int64_t wall = seconds + offsetSeconds_;
  const std::int64_t days = floorDiv(wall, kSecondsPerDay);
  const std::int64_t secondOfDay = wall - days * kSecondsPerDay;  // [0, 86399]
  const Civil civil = civilFromDays(days);
  year_ = static_cast<int>(civil.year);
  month_ = static_cast<int>(civil.month);
  day_ = static_cast<int>(civil.day);
  hour_ = static_cast<int>(secondOfDay / 3600);
  minute_ = static_cast<int>(secondOfDay / 60 % 60);
  second_ = static_cast<int>(secondOfDay % 60);
  millisecond_ = static_cast<int>(subSecond / 1000);
  microsecond_ = static_cast<int>(subSecond % 1000);
  // 1970-01-01 (day 0) was a Thursday, weekday 4; Monday of that week is day -3.
  const std::int64_t sinceMonday = days + 3;
  // The floor keeps the remainder in 0..6 for earlier days too: day -4 gives -1, then 6, then
  // weekday 7, a Sunday.
  weekday_ = static_cast<int>(sinceMonday - floorDiv(sinceMonday, 7) * 7) + 1;
}

DateTime DateTime::fromMicrosecondsSinceEpoch(std::int64_t micros, bool isUtc) { return DateTime(micros, isUtc); }

DateTime DateTime::fromMillisecondsSinceEpoch(std::int64_t millis, bool isUtc) {
  return DateTime(clampMicros(static_cast<__int128>(millis) * 1000), isUtc);
}

DateTime DateTime::fromFields(bool isUtc, std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                              std::int64_t minute, std::int64_t second, std::int64_t millisecond,
                              std::int64_t microsecond) {
  // Years beyond this cannot be reached inside the clamped range anyway; bounding them
  // keeps the month arithmetic below free of overflow.
  constexpr std::int64_t kYearBound = 1'000'000;
  year = std::clamp(year, -kYearBound, kYearBound);
  month = std::clamp<std::int64_t>(month, -12 * kYearBound, 12 * kYearBound);
  // Months are counted from year 0, so any month carries into the year: month 13 of 2024 has index
  // 24,300, which is month 1 of 2025, and month 0 is December 2023.
  const std::int64_t monthIndex = year * 12 + (month - 1);
  const std::int64_t normYear = floorDiv(monthIndex, 12);
  const unsigned normMonth = static_cast<unsigned>(monthIndex - normYear * 12 + 1);
  // The day is added to the first of the month as a plain distance, which is how day 0 or 30
  // February rolls over.
  const __int128 days = static_cast<__int128>(daysFromCivil(normYear, normMonth, 1)) + day - 1;
  const __int128 wallMicros = days * kMicrosPerDay + static_cast<__int128>(hour) * 3'600 * kMicrosPerSecond +
                              static_cast<__int128>(minute) * 60 * kMicrosPerSecond +
                              static_cast<__int128>(second) * kMicrosPerSecond +
                              static_cast<__int128>(millisecond) * 1000 + microsecond;
  const std::int64_t wall = clampMicros(wallMicros);
  if (isUtc) return DateTime(wall, true);

  // Local: find the instant whose wall clock reads `wall`. The offsets in force a day
  // before and a day after cover any single daylight-saving change around it.
  const std::int64_t wallSeconds = floorDiv(wall, kMicrosPerSecond);
  const std::int64_t subSecond = wall - wallSeconds * kMicrosPerSecond;
  const std::int64_t before = localOffsetAt(wallSeconds - kSecondsPerDay);
  const std::int64_t after = localOffsetAt(wallSeconds + kSecondsPerDay);
  std::int64_t chosen = 0;
  bool found = false;
  for (const std::int64_t offset : {before, after}) {
    const std::int64_t candidate = wallSeconds - offset;
    // An offset counts only if it is in force at the instant it yields. Where clocks go back from
    // +2 to +1 at 03:00, 02:30 passes with both, and the earlier instant, 00:30 UTC, is kept.
    if (localOffsetAt(candidate) != offset) continue;
    if (!found || candidate < chosen) chosen = candidate;  // twice-occurring time: the first
    found = true;
  }
  // Where clocks jump from +1 to +2 at 02:00, 02:30 fits neither offset. The smaller one gives
  // 01:30 UTC, which the constructor then reads as 03:30.
  if (!found) chosen = wallSeconds - std::min(before, after);  // skipped time: move forward
  return DateTime(clampMicros(static_cast<__int128>(chosen) * kMicrosPerSecond + subSecond), false);
}

std::int64_t DateTime::millisecondsSinceEpoch() const { return floorDiv(micros_, 1000); }

std::chrono::year_month_day DateTime::ymd() const {
  return std::chrono::year_month_day{std::chrono::year{year_}, std::chrono::month{static_cast<unsigned>(month_)},
                                     std::chrono::day{static_cast<unsigned>(day_)}};
}

DateTime DateTime::add(std::chrono::microseconds duration) const {
  // The sum is clamped, so a huge duration stops at the end of the range instead of wrapping.
  return DateTime(clampMicros(static_cast<__int128>(micros_) + duration.count()), utc_);
}

std::string DateTime::toString() const {
  // Milliseconds and microseconds take three digits each and join into one fraction: 5 and 7 print
  // as .005007.
  return fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}.{:03d}{:03d}{}", year_, month_, day_, hour_, minute_,
                     second_, millisecond_, microsecond_, utc_ ? "Z" : "");
}

std::ostream& operator<<(std::ostream& out, const DateTime& value) { return out << value.toString(); }

}  // namespace moravin
