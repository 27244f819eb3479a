#include "utils/date_util/date_time_util.h"

#include <cstdlib>

#include <fmt/format.h>

#include "utils/date_util/date_time_extensions.h"

namespace moravin {
namespace {

DateTime withFields(const DateTime& date, std::int64_t year, std::int64_t month, std::int64_t day) {
  return DateTime::fromFields(date.isUtc(), year, month, day, date.hour(), date.minute(), date.second(),
                              date.millisecond(), date.microsecond());
}

DateTime dayStart(const DateTime& date, std::int64_t dayOfMonth) {
  return DateTime::fromFields(date.isUtc(), date.year(), date.month(), dayOfMonth);
}

bool isMondayToFriday(const DateTime& date) { return date.weekday() <= 5; }

}  // namespace

DateTime DateTimeUtil::_date(bool utc, int year, int month, int day, int hour, int minute, int second,
                             int millisecond, int microsecond) {
  return DateTime::fromFields(utc, year, month, day, hour, minute, second, millisecond, microsecond);
}

DateTime DateTimeUtil::copyWith(const DateTime& date, const DateFields& fields) {
  return withFields(date, fields.year.value_or(date.year()), fields.month.value_or(date.month()),
                    fields.day.value_or(date.day()));
}

DateTime DateTimeUtil::setTime(const DateTime& date, int hour, int minute, int second) {
  return DateTime::fromFields(date.isUtc(), date.year(), date.month(), date.day(), hour, minute, second);
}

DateTime DateTimeUtil::startOfDay(const DateTime& date) { return dayStart(date, date.day()); }

DateTime DateTimeUtil::addDays(const DateTime& date, int days) {
  return withFields(date, date.year(), date.month(), static_cast<std::int64_t>(date.day()) + days);
}

DateTime DateTimeUtil::addWeeks(const DateTime& date, int weeks) {
  return withFields(date, date.year(), date.month(), date.day() + 7LL * weeks);
}

DateTime DateTimeUtil::addMonths(const DateTime& date, int months) {
  const DateTime moved = withFields(date, date.year(), static_cast<std::int64_t>(date.month()) + months, date.day());
  if (moved.day() == date.day()) return moved;
  // The target month is shorter and the day spilled into the next month: day 0 of that
  // month is the target month's last day.
  return withFields(moved, moved.year(), moved.month(), 0);
}

DateTime DateTimeUtil::addYears(const DateTime& date, int years) {
  const DateTime moved = withFields(date, static_cast<std::int64_t>(date.year()) + years, date.month(), date.day());
  if (moved.day() == date.day()) return moved;
  return withFields(moved, moved.year(), moved.month(), 0);
}

bool DateTimeUtil::isSameDay(const DateTime& a, const DateTime& b) {
  return a.year() == b.year() && a.month() == b.month() && a.day() == b.day();
}

bool DateTimeUtil::isSameTime(const DateTime& a, const DateTime& b) {
  return isSameDay(a, b) && a.hour() == b.hour() && a.minute() == b.minute() && a.second() == b.second();
}

int DateTimeUtil::getDaysDifference(const DateTime& a, const DateTime& b) {
  const DateTime& earlier = a.isAfter(b) ? b : a;
  const DateTime& later = a.isAfter(b) ? a : b;
  constexpr std::int64_t kHalfDay = DateTime::kMicrosPerDay / 2;
  const std::int64_t micros =
      startOfDay(later).microsecondsSinceEpoch() - startOfDay(earlier).microsecondsSinceEpoch() + kHalfDay;
  return static_cast<int>(micros / DateTime::kMicrosPerDay);
}

bool DateTimeUtil::isLeapYearByDateTime(const DateTime& date) {
  const int y = date.year();
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

bool DateTimeUtil::isMonthLastDay(const DateTime& date) {
  return isSameDay(date, DateTimeExtensions::lastDayOfMonth(date));
}

DateTime DateTimeUtil::firstDayOfWeek(const DateTime& date) {
  return dayStart(date, date.day() - (date.weekday() - 1));
}

DateTime DateTimeUtil::lastDayOfWeek(const DateTime& date) {
  return dayStart(date, date.day() + (7 - date.weekday()) % 7);
}

DateTime DateTimeUtil::firstDayOfNextWeek(const DateTime& date) {
  return dayStart(date, date.day() + 8 - date.weekday());
}

bool DateTimeUtil::isWeekInYear(const DateTime& date, int year) {
  const DateTime monday = firstDayOfWeek(date);
  const DateTime sunday = lastDayOfWeek(date);
  const bool mondayIn = monday.year() == year;
  const bool sundayIn = sunday.year() == year;
  if (mondayIn && sundayIn) return true;
  if (sundayIn) {
    // The week starts in December: it is this year's when 1 January is a Thursday or
    // earlier, i.e. fewer than four days of it lie in the old year.
    return getDaysDifference(monday, _date(date.isUtc(), year, 1, 1)) < 4;
  }
  if (mondayIn) {
    // The week ends in January: it stays this year's when fewer than four of its days
    // lie in the new year.
    return getDaysDifference(sunday, _date(date.isUtc(), year + 1, 1, 1)) + 1 < 4;
  }
  return false;
}

DateTime DateTimeUtil::firstDayOfFirstWeek(int year) {
  const DateTime newYear = _date(false, year, 1, 1);
  return isWeekInYear(newYear, year) ? firstDayOfWeek(newYear) : firstDayOfNextWeek(newYear);
}

int DateTimeUtil::getWeekNumber(const DateTime& date) {
  if (isWeekInYear(date, date.year())) {
    return getDaysDifference(date, firstDayOfFirstWeek(date.year())) / 7 + 1;
  }
  if (date.month() == 12) return 1;  // the week belongs to the next year
  // An early-January date in the previous year's last week. 31 December of that year is
  // in the same week, which does belong to that year, so this recursion ends at once.
  return getWeekNumber(_date(date.isUtc(), date.year() - 1, 12, 31));
}

int DateTimeUtil::getLastWeekNumber(int year) {
  const DateTime first = firstDayOfFirstWeek(year);
  const DateTime lastMonday = firstDayOfWeek(_date(false, year, 12, 31));
  return getDaysDifference(lastMonday, first) / 7 + (isWeekInYear(lastMonday, year) ? 1 : 0);
}

DateTime DateTimeUtil::firstDayOfWeekInYear(int year, int n) {
  // Whole calendar weeks, not 604800-second steps: across a daylight-saving change the
  // latter would land on Sunday 23:00 or Monday 01:00.
  return addWeeks(firstDayOfFirstWeek(year), n - 1);
}

bool DateTimeUtil::isBreakDayOfWeek(ECalendarWeek week, const WorkdaySource& source) {
  const int weekday = static_cast<int>(week);
  if (auto flag = source.breakDayFlag(weekday)) return *flag;
  return weekday == 6 || weekday == 7;
}

bool DateTimeUtil::isWorkday(const DateTime& date, const WorkdaySource& source) {
  return !isBreakDayOfWeek(static_cast<ECalendarWeek>(date.weekday()), source);
}

int DateTimeUtil::getBreakDayCount(const WorkdaySource& source) {
  int count = 0;
  for (int weekday = 1; weekday <= 7; ++weekday) {
    if (isBreakDayOfWeek(static_cast<ECalendarWeek>(weekday), source)) ++count;
  }
  return count;
}

bool DateTimeUtil::isLegalWorkday(const DateTime& date, const WorkdaySource& source) {
  const std::string key = fmt::format("{:04d}-{:02d}-{:02d}", date.year(), date.month(), date.day());
  const std::optional<int> type = source.holidayType(key);
  if (type == 1) return false;
  if (type == 2) return true;
  return isMondayToFriday(date);
}

bool DateTimeUtil::isContainsWorkday(const DateTime& start, const std::optional<DateTime>& end,
                                     const WorkdaySource& source, bool legal) {
  if (!end) return true;
  if (start.isAfter(*end)) return false;
  // Seven consecutive days cover every weekday, so they decide the answer for the rest-day
  // flags. The legal lists mark at most a few weeks in a row as rest days; any unlisted
  // Monday to Friday is a work day, so a year of days decides that answer too.
  constexpr int kMaxWeekdayScanDays = 7;
  constexpr int kMaxLegalScanDays = 366;
  const int bound = legal ? kMaxLegalScanDays : kMaxWeekdayScanDays;
  for (int i = 0; i < bound; ++i) {
    // Calendar days at start's time of day, so a daylight-saving change never shifts the
    // tested date.
    const DateTime day = addDays(start, i);
    if (day.isAfter(*end)) return false;
    if (legal ? isLegalWorkday(day, source) : isWorkday(day, source)) return true;
  }
  return false;
}

bool DateTimeUtil::isEbbinghausDay(const DateTime& date, const DateTime& start) {
  if (date.isBefore(start)) return false;
  return isEbbinghausDayNumber(getDaysDifference(start, date));
}

bool DateTimeUtil::isEbbinghausDayNumber(std::int64_t d) {
  switch (d) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 7:
    case 15:
      return true;
    default:
      return d > 15 && (d - 15) % 15 == 0;
  }
}

bool DateTimeUtil::isCustomYearEvent(const DateTime& date, const DateTime& start, int n) {
  if (n < 1 || date.isBefore(start) || date.day() != start.day() || date.month() != start.month()) return false;
  return (date.year() - start.year()) % n == 0;
}

bool DateTimeUtil::isCustomMonthEvent(const DateTime& date, const DateTime& start, int n) {
  if (n < 1 || date.isBefore(start) || date.day() != start.day()) return false;
  const long long months = (static_cast<long long>(date.year()) - start.year()) * 12 + (date.month() - start.month());
  return months % n == 0;
}

std::string DateTimeUtil::timezoneString(const DateTime& date) {
  const long long hours = date.timeZoneOffset().count() / 3600;  // truncated toward zero
  return fmt::format("{}{:02d}00", hours < 0 ? "-" : "+", std::llabs(hours));
}

}  // namespace moravin
