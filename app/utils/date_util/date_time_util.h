// Calendar arithmetic shared by the whole application: dates from fields, month-end
// clamping, whole-day differences that survive daylight-saving changes, Monday-based
// week numbers (a week belongs to the year holding four or more of its days), rest-day,
// legal-work-day, review-day and custom-repeat tests, and the zone suffix of stored
// dates. Stateless; the rest-day settings and holiday lists come in through a
// WorkdaySource. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "utils/date_util/date_time.h"
#include "utils/date_util/e_calendar_week.h"
#include "utils/date_util/workday_source.h"

namespace moravin {

class DateTimeUtil final {
 public:
  // Fields to replace in copyWith; unset fields keep the date's own.
  struct DateFields {
    std::optional<int> year;
    std::optional<int> month;
    std::optional<int> day;
  };

  DateTimeUtil() = delete;

  // --- Construction and copies (results keep the argument's UTC or local flag) ---
  [[nodiscard]] static DateTime _date(bool utc, int year, int month, int day, int hour = 0, int minute = 0,
                                      int second = 0, int millisecond = 0, int microsecond = 0);
  // Replaces year, month or day and keeps every other field down to the microsecond;
  // out-of-range results normalise (31 April is 1 May).
  [[nodiscard]] static DateTime copyWith(const DateTime& date, const DateFields& fields);
  [[nodiscard]] static DateTime setTime(const DateTime& date, int hour, int minute, int second = 0);
  [[nodiscard]] static DateTime startOfDay(const DateTime& date);

  // --- Calendar arithmetic (through the fields, so the time of day stays across DST) ---
  [[nodiscard]] static DateTime addDays(const DateTime& date, int days);
  [[nodiscard]] static DateTime addWeeks(const DateTime& date, int weeks);
  // The day of month stays, or becomes the target month's last day when it lacks it:
  // 31 January + 1 month is 28 or 29 February.
  [[nodiscard]] static DateTime addMonths(const DateTime& date, int months);
  // 29 February + 1 year is 28 February.
  [[nodiscard]] static DateTime addYears(const DateTime& date, int years);

  // --- Comparisons ---
  // Same year, month and day, each read in its own zone.
  [[nodiscard]] static bool isSameDay(const DateTime& a, const DateTime& b);
  [[nodiscard]] static bool isSameTime(const DateTime& a, const DateTime& b);
  // Whole calendar days between the two dates, >= 0 and independent of the order; the
  // 12 hours added before truncating absorb a daylight-saving hour.
  [[nodiscard]] static int getDaysDifference(const DateTime& a, const DateTime& b);
  [[nodiscard]] static bool isLeapYearByDateTime(const DateTime& date);
  [[nodiscard]] static bool isMonthLastDay(const DateTime& date);

  // --- Weeks run Monday to Sunday; results are at 00:00 ---
  [[nodiscard]] static DateTime firstDayOfWeek(const DateTime& date);      // Monday on or before
  [[nodiscard]] static DateTime lastDayOfWeek(const DateTime& date);       // Sunday on or after
  [[nodiscard]] static DateTime firstDayOfNextWeek(const DateTime& date);  // Monday after (Monday gives the next)
  // Whether the date's week counts as a week of `year` (four or more of its days lie there).
  [[nodiscard]] static bool isWeekInYear(const DateTime& date, int year);
  // Local 00:00 of the Monday that starts week 1 of `year` (possibly in the previous December).
  [[nodiscard]] static DateTime firstDayOfFirstWeek(int year);
  // 1..53; a late-December date may be week 1 of the next year, an early-January one the
  // last week of the previous year (2021-01-01 is week 53 of 2020).
  [[nodiscard]] static int getWeekNumber(const DateTime& date);
  [[nodiscard]] static int getLastWeekNumber(int year);  // 52 or 53
  // The Monday that starts week n of `year`: week 1's Monday plus (n - 1) x 7 calendar days.
  [[nodiscard]] static DateTime firstDayOfWeekInYear(int year, int n);

  // --- Rest days and work days ---
  // The stored flag of that weekday, or the default (Saturday and Sunday rest) when absent.
  [[nodiscard]] static bool isBreakDayOfWeek(ECalendarWeek week, const WorkdaySource& source);
  [[nodiscard]] static bool isWorkday(const DateTime& date, const WorkdaySource& source);
  [[nodiscard]] static int getBreakDayCount(const WorkdaySource& source);  // 0..7
  // Official work day: a listed rest day is not, a listed make-up day is, any other date
  // is when it is Monday to Friday (also when the look-up fails). Rest-day settings play
  // no part.
  [[nodiscard]] static bool isLegalWorkday(const DateTime& date, const WorkdaySource& source);
  // Whether a work day lies from start to end: true without an end, false when start is
  // after end; otherwise tests start and each following calendar day at start's time of
  // day while not after end (by isLegalWorkday when `legal`, else by the rest-day flags).
  [[nodiscard]] static bool isContainsWorkday(const DateTime& start, const std::optional<DateTime>& end,
                                              const WorkdaySource& source, bool legal = false);

  // --- Repeat tests (never true before start) ---
  // Review days: 0, 1, 2, 4, 7 and 15 days after start, then every 15 days (30, 45, ...).
  [[nodiscard]] static bool isEbbinghausDay(const DateTime& date, const DateTime& start);
  // The same review rule for a count of whole days after the start (0 is the start day).
  [[nodiscard]] static bool isEbbinghausDayNumber(std::int64_t daysAfterStart);
  // Same month and day as start, a multiple of n years later. n < 1 gives false.
  [[nodiscard]] static bool isCustomYearEvent(const DateTime& date, const DateTime& start, int n);
  // Same day of month as start, a multiple of n months later. n < 1 gives false.
  [[nodiscard]] static bool isCustomMonthEvent(const DateTime& date, const DateTime& start, int n);

  // --- Time zone ---
  // The date's UTC offset in whole hours, truncated toward zero: "+0800", "-0500",
  // "+0500" at +05:30, "+0000" for UTC.
  [[nodiscard]] static std::string timezoneString(const DateTime& date);
};

}  // namespace moravin
