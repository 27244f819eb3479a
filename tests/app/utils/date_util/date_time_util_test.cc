/*
 * Checks the calendar arithmetic, week numbering, work-day look-ups and repeat rules built on
 * DateTime. Most tests run once for each zone in kTestZones, because the results must follow the
 * local calendar even where a day has 23 or 25 hours. Work-day functions take their rest days and
 * holidays from a WorkdaySource passed in by the test, either filled tables or one whose look-ups
 * fail. Week numbers are also compared with a separate ISO calculation over fifty-one years.
 */
#include "utils/date_util/date_time_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/scoped_time_zone.h"
#include "utils/date_util/date_time_extensions.h"
#include "utils/date_util/workday_tables.h"

namespace moravin {
namespace {

using namespace std::chrono;

// Uses the zone in force at the call, so a ScopedTimeZone must already be alive.
DateTime L(int y, int m, int d, int h = 0, int mi = 0) { return DateTime::local(y, m, d, h, mi); }

// Sixteen characters end at the minute, as in "2024-02-29 09:15"; seconds and the UTC mark are cut
// off, so tests that care about them compare the whole string.
std::string day(const DateTime& d) { return d.toString().substr(0, 16); }

// A source whose holiday look-up always fails.
class FailingSource final : public WorkdaySource {
 public:
  // An empty optional stands for a failed look-up, as distinct from a flag that is false.
  std::optional<bool> breakDayFlag(int) const override { return std::nullopt; }
  std::optional<int> holidayType(std::string_view) const override { return std::nullopt; }
};

class DateTimeUtilZoned : public ::testing::TestWithParam<const char*> {
 protected:
  test::ScopedTimeZone zone_{GetParam()};
};

TEST_P(DateTimeUtilZoned, MonthAndYearArithmeticClampsToMonthEnd) {
  struct Case {
    const char* name;
    DateTime result;
    const char* expected;
  };
  // addMonths and addYears clamp to the month's last day, whereas copyWith lets the day overflow:
  // 31 January plus one month is 29 February 2024, but 31 January with month 4 becomes 31 April
  // and so 1 May.
  const Case kCases[] = {
      {"31 Jan + 1 month, leap", DateTimeUtil::addMonths(L(2024, 1, 31, 9, 15), 1), "2024-02-29 09:15"},
      {"31 Jan + 1 month, common", DateTimeUtil::addMonths(L(2023, 1, 31), 1), "2023-02-28 00:00"},
      {"29 Feb + 1 year", DateTimeUtil::addYears(L(2024, 2, 29), 1), "2025-02-28 00:00"},
      {"29 Feb + 4 years", DateTimeUtil::addYears(L(2024, 2, 29), 4), "2028-02-29 00:00"},
      {"31 Mar - 1 month", DateTimeUtil::addMonths(L(2024, 3, 31), -1), "2024-02-29 00:00"},
      {"31 Oct + 14 months", DateTimeUtil::addMonths(L(2024, 10, 31), 14), "2025-12-31 00:00"},
      {"15 Jan - 13 months", DateTimeUtil::addMonths(L(2024, 1, 15), -13), "2022-12-15 00:00"},
      {"31 Dec + 1 day", DateTimeUtil::addDays(L(2024, 12, 31, 23, 59), 1), "2025-01-01 23:59"},
      {"1 Mar - 1 day", DateTimeUtil::addDays(L(2023, 3, 1), -1), "2023-02-28 00:00"},
      {"2 weeks", DateTimeUtil::addWeeks(L(2024, 12, 25, 8), 2), "2025-01-08 08:00"},
      {"copyWith month", DateTimeUtil::copyWith(L(2024, 1, 31, 7), {.month = 4}), "2024-05-01 07:00"},
      {"copyWith year", DateTimeUtil::copyWith(L(2024, 2, 29, 7), {.year = 2023}), "2023-03-01 07:00"},
      {"setTime", DateTimeUtil::setTime(L(2024, 5, 5, 7, 45), 18, 30), "2024-05-05 18:30"},
      {"startOfDay", DateTimeUtil::startOfDay(L(2024, 5, 5, 7, 45)), "2024-05-05 00:00"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(day(c.result), c.expected);
    EXPECT_FALSE(c.result.isUtc());
  }
  const DateTime utc = DateTime::utc(2024, 1, 31, 1, 2, 3, 4, 5);
  // A UTC value stays UTC and keeps its time down to the microsecond.
  EXPECT_EQ(DateTimeUtil::addMonths(utc, 1).toString(), "2024-02-29 01:02:03.004005Z");
  EXPECT_EQ(DateTimeUtil::copyWith(utc, {.day = 1}).toString(), "2024-01-01 01:02:03.004005Z");
}

TEST_P(DateTimeUtilZoned, DaysKeepTimeOfDayAcrossDaylightSaving) {
  // Both daylight-saving changes of Europe and North America in 2024, and a day later.
  for (const auto& start : {L(2024, 3, 9, 10, 30), L(2024, 3, 30, 10, 30), L(2024, 10, 26, 0, 0), L(2024, 11, 2, 23)}) {
    SCOPED_TRACE(start.toString());
    for (int n : {1, 2, 7}) {
      const DateTime moved = DateTimeUtil::addDays(start, n);
      // Days are calendar steps. In Berlin, 24 hours after 30 March 10:30 is 11:30 on the 31st, so
      // adding a duration would fail here.
      EXPECT_EQ(moved.hour(), start.hour());
      EXPECT_EQ(moved.minute(), start.minute());
      EXPECT_EQ(DateTimeUtil::getDaysDifference(start, moved), n);
      // The difference has no sign: swapping the arguments gives the same count.
      EXPECT_EQ(DateTimeUtil::getDaysDifference(moved, start), n);
    }
  }
}

TEST_P(DateTimeUtilZoned, DaysDifference) {
  // Only the dates count, not the hours between: two hours across midnight make one day, while
  // almost 24 hours within one date make none.
  EXPECT_EQ(DateTimeUtil::getDaysDifference(L(2024, 3, 30, 23), L(2024, 3, 31, 1)), 1);
  EXPECT_EQ(DateTimeUtil::getDaysDifference(L(2024, 3, 31, 1), L(2024, 3, 30, 23)), 1);
  EXPECT_EQ(DateTimeUtil::getDaysDifference(L(2024, 3, 31, 0, 5), L(2024, 3, 31, 23, 55)), 0);
  // A day and a half on the clock, yet two dates apart; dividing the elapsed time by 24 hours
  // would give 1.
  EXPECT_EQ(DateTimeUtil::getDaysDifference(L(2024, 10, 26, 12), L(2024, 10, 28, 0)), 2);
  EXPECT_EQ(DateTimeUtil::getDaysDifference(L(2023, 1, 1), L(2024, 1, 1)), 365);
  // 2024 is a leap year, hence 366, and the 23:59 on the last date adds nothing.
  EXPECT_EQ(DateTimeUtil::getDaysDifference(L(2024, 1, 1), L(2025, 1, 1, 23, 59)), 366);
  EXPECT_TRUE(DateTimeUtil::isSameDay(L(2024, 3, 31, 0), L(2024, 3, 31, 23, 59)));
  EXPECT_FALSE(DateTimeUtil::isSameDay(L(2024, 3, 31, 0), L(2024, 4, 30)));
  // Milliseconds are ignored, but a difference of one second is not.
  EXPECT_TRUE(DateTimeUtil::isSameTime(L(2024, 3, 31, 5, 6), DateTime::local(2024, 3, 31, 5, 6, 0, 999)));
  EXPECT_FALSE(DateTimeUtil::isSameTime(L(2024, 3, 31, 5, 6), DateTime::local(2024, 3, 31, 5, 6, 1)));
}

TEST_P(DateTimeUtilZoned, LeapYearsAndMonthEnds) {
  EXPECT_TRUE(DateTimeUtil::isLeapYearByDateTime(L(2024, 6, 1)));
  // 2000 is divisible by 400 and so a leap year; 2100 is divisible by 100 only and is not.
  EXPECT_TRUE(DateTimeUtil::isLeapYearByDateTime(L(2000, 6, 1)));
  EXPECT_FALSE(DateTimeUtil::isLeapYearByDateTime(L(2100, 6, 1)));
  EXPECT_FALSE(DateTimeUtil::isLeapYearByDateTime(L(2023, 6, 1)));
  // The result is midnight in UTC even for a local argument, so read its date fields and do not
  // compare it as an instant with local times.
  EXPECT_EQ(DateTimeExtensions::lastDayOfMonth(L(2024, 2, 10, 15)).toString(), "2024-02-29 00:00:00.000000Z");
  EXPECT_EQ(DateTimeExtensions::lastDayOfMonth(L(2024, 12, 1)).toString(), "2024-12-31 00:00:00.000000Z");
  EXPECT_TRUE(DateTimeUtil::isMonthLastDay(L(2024, 2, 29, 23, 30)));
  EXPECT_TRUE(DateTimeUtil::isMonthLastDay(L(2023, 2, 28)));
  EXPECT_FALSE(DateTimeUtil::isMonthLastDay(L(2024, 2, 28)));
  EXPECT_TRUE(DateTimeUtil::isMonthLastDay(L(2024, 12, 31)));
}

// ISO 8601 weeks computed independently: the Thursday of a date's week decides its year.
struct IsoWeek {
  int year;
  int week;
};
IsoWeek isoWeek(sys_days d) {
  const int wd = static_cast<int>(weekday{d}.iso_encoding());
  // For Friday 2021-01-01 the weekday is 5, so this steps back one day to 2020-12-31. That is 365
  // days after 1 January 2020, and 365 / 7 + 1 gives week 53 of 2020.
  const sys_days thursday = d + days{4 - wd};
  const year y = year_month_day{thursday}.year();
  return {static_cast<int>(y), static_cast<int>((thursday - sys_days{y / January / 1}).count() / 7 + 1)};
}

TEST_P(DateTimeUtilZoned, WeekNumbers) {
  EXPECT_EQ(DateTimeUtil::getWeekNumber(L(2021, 1, 1)), 53);
  // The Thursday of this week is 2 January 2025, so the last days of December already belong to
  // week 1.
  EXPECT_EQ(DateTimeUtil::getWeekNumber(L(2024, 12, 30)), 1);
  EXPECT_EQ(DateTimeUtil::getWeekNumber(L(2024, 1, 1)), 1);
  // 2020 has a 53rd week because its 31 December is a Thursday.
  EXPECT_EQ(DateTimeUtil::getLastWeekNumber(2020), 53);
  EXPECT_EQ(DateTimeUtil::getLastWeekNumber(2024), 52);
  // The first week can begin on either side of New Year: on 4 January for 2021, but in the
  // previous December for 2020.
  EXPECT_EQ(day(DateTimeUtil::firstDayOfFirstWeek(2021)), "2021-01-04 00:00");
  EXPECT_EQ(day(DateTimeUtil::firstDayOfFirstWeek(2020)), "2019-12-30 00:00");
  // Week 12 of 2024 is 03/18 ~ 03/24.
  const DateTime week12 = DateTimeUtil::firstDayOfWeekInYear(2024, 12);
  // 2024 starts on a Monday, so week 12 begins 11 * 7 = 77 days after 1 January, which is 18
  // March.
  EXPECT_EQ(day(week12), "2024-03-18 00:00");
  EXPECT_EQ(day(DateTimeUtil::lastDayOfWeek(week12)), "2024-03-24 00:00");
  // Week 44 of 2024 starts after Europe's autumn change and on Monday in every zone.
  EXPECT_EQ(day(DateTimeUtil::firstDayOfWeekInYear(2024, 44)), "2024-10-28 00:00");
  // This Monday follows North America's spring change on 10 March; counting in 24-hour steps from
  // January would miss midnight there.
  EXPECT_EQ(day(DateTimeUtil::firstDayOfWeekInYear(2024, 11)), "2024-03-11 00:00");
}

TEST_P(DateTimeUtilZoned, WeekNumbersMatchIsoWeeksForFiftyYears) {
  const sys_days first = sys_days{year{1995} / January / 1};
  const sys_days last = sys_days{year{2045} / December / 31};
  // The loop steps in sys_days, which know no zone, so no date is skipped or repeated; each one is
  // then rebuilt as a local time.
  for (sys_days d = first; d <= last; d += days{1}) {
    const year_month_day ymd{d};
    const DateTime date = L(static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                            static_cast<unsigned>(ymd.day()), 13);
    ASSERT_EQ(DateTimeUtil::getWeekNumber(date), isoWeek(d).week) << date;
  }
  for (int y = 1995; y <= 2045; ++y) {
    // 28 December is always in the last ISO week, because it lies exactly one week before 4
    // January, which is always in week 1.
    ASSERT_EQ(DateTimeUtil::getLastWeekNumber(y), isoWeek(sys_days{year{y} / December / 28}).week) << y;
    const DateTime monday = DateTimeUtil::firstDayOfFirstWeek(y);
    ASSERT_EQ(monday.weekday(), 1);
    ASSERT_EQ(monday.hour(), 0);
    ASSERT_EQ(isoWeek(sys_days{year{monday.year()} / monday.month() / monday.day()}).week, 1);
  }
}

TEST_P(DateTimeUtilZoned, WeekBounds) {
  const DateTime wednesday = L(2024, 5, 15, 10);
  EXPECT_EQ(day(DateTimeUtil::firstDayOfWeek(wednesday)), "2024-05-13 00:00");
  EXPECT_EQ(day(DateTimeUtil::lastDayOfWeek(wednesday)), "2024-05-19 00:00");
  // Sunday closes its own week, and the result is that day's midnight, earlier than the argument.
  EXPECT_EQ(day(DateTimeUtil::lastDayOfWeek(L(2024, 5, 19, 18))), "2024-05-19 00:00");
  EXPECT_EQ(day(DateTimeUtil::firstDayOfNextWeek(wednesday)), "2024-05-20 00:00");
  // A Monday moves on to the following Monday, not to itself.
  EXPECT_EQ(day(DateTimeUtil::firstDayOfNextWeek(L(2024, 5, 13, 9))), "2024-05-20 00:00");

  // Unlike the DateTimeUtil functions above, these keep the time of day, and this one gives the
  // Monday after the week rather than its Sunday.
  EXPECT_EQ(day(DateTimeExtensions::lastDayOfWeek(wednesday)), "2024-05-20 10:00");
  EXPECT_EQ(day(DateTimeExtensions::firstDayOfWeek(L(2024, 5, 14, 16, 20), StartDayOfWeek::sunday)),
            "2024-05-12 16:20");
  EXPECT_EQ(day(DateTimeExtensions::firstDayOfWeek(L(2024, 5, 14, 16, 20))), "2024-05-13 16:20");
  // Tuesday is 2 and Wednesday 3, so the last Wednesday was (2 - 3 + 7) % 7 = 6 days ago; on the
  // start day itself the count is 0.
  EXPECT_EQ(DateTimeExtensions::getDaysBefore(L(2024, 5, 14), StartDayOfWeek::wednesday), 6);
  EXPECT_EQ(DateTimeExtensions::getDaysBefore(L(2024, 5, 14), StartDayOfWeek::tuesday), 0);
  // Across the spring change the week start stays at the same time of day.
  EXPECT_EQ(day(DateTimeExtensions::firstDayOfWeek(L(2024, 4, 1, 0, 30), StartDayOfWeek::sunday)),
            "2024-03-31 00:30");
  // The way to Monday crosses Europe's autumn change, where five times 24 hours would end at 23:30
  // on Sunday in Berlin.
  EXPECT_EQ(day(DateTimeExtensions::lastDayOfWeek(L(2024, 10, 23, 0, 30))), "2024-10-28 00:30");
  EXPECT_EQ(DateTimeExtensions::getWeekdayNumber(StartDayOfWeek::monday), 1);
  EXPECT_EQ(DateTimeExtensions::getWeekdayNumber(StartDayOfWeek::sunday), 7);
  // A value outside the enumeration gives 0, which is no weekday number.
  EXPECT_EQ(DateTimeExtensions::getWeekdayNumber(static_cast<StartDayOfWeek>(9)), 0);
}

TEST_P(DateTimeUtilZoned, RestDaysAndWorkDays) {
  WorkdayTables tables;
  // Fresh tables rest on Saturday and Sunday.
  EXPECT_EQ(DateTimeUtil::getBreakDayCount(tables), 2);
  EXPECT_TRUE(DateTimeUtil::isBreakDayOfWeek(ECalendarWeek::saturday, tables));
  EXPECT_FALSE(DateTimeUtil::isBreakDayOfWeek(ECalendarWeek::friday, tables));
  EXPECT_FALSE(DateTimeUtil::isWorkday(L(2024, 5, 19), tables));  // Sunday
  EXPECT_TRUE(DateTimeUtil::isWorkday(L(2024, 5, 17), tables));   // Friday

  // Weekdays run from 1 for Monday to 7 for Sunday. Rest moves from Saturday to Wednesday, so the
  // count stays 2 and only the per-day answers show the change.
  tables.setBreakDay(6, false);
  tables.setBreakDay(3, true);
  EXPECT_EQ(DateTimeUtil::getBreakDayCount(tables), 2);
  EXPECT_TRUE(DateTimeUtil::isWorkday(L(2024, 5, 18), tables));   // Saturday now works
  EXPECT_FALSE(DateTimeUtil::isWorkday(L(2024, 5, 15), tables));  // Wednesday now rests

  // Legal days: the rest-day flags play no part.
  WorkdayTables legal;
  legal.setHolidayType("2024-10-12", 2);  // Saturday, make-up work day
  legal.setHolidayType("2024-10-02", 1);  // Wednesday, rest day
  // Friday is flagged as a rest day, yet the unlisted Friday below must still be a legal work day:
  // without an entry, Monday to Friday work.
  legal.setBreakDay(5, true);
  // The look-up key must come from the local date: west of UTC, 23:30 already falls on the 13th in
  // UTC, which has no entry.
  EXPECT_TRUE(DateTimeUtil::isLegalWorkday(L(2024, 10, 12, 23, 30), legal));
  EXPECT_FALSE(DateTimeUtil::isLegalWorkday(L(2024, 10, 2), legal));
  EXPECT_FALSE(DateTimeUtil::isLegalWorkday(L(2024, 10, 13), legal));  // unlisted Sunday
  EXPECT_TRUE(DateTimeUtil::isLegalWorkday(L(2024, 10, 11), legal));   // unlisted Friday
  const FailingSource failing;
  // A failed look-up is treated like a missing entry, so the plain weekday decides: Wednesday
  // works and Saturday rests, the reverse of the table above.
  EXPECT_TRUE(DateTimeUtil::isLegalWorkday(L(2024, 10, 2), failing));
  EXPECT_FALSE(DateTimeUtil::isLegalWorkday(L(2024, 10, 12), failing));
}

TEST_P(DateTimeUtilZoned, ContainsWorkday) {
  WorkdayTables tables;
  const DateTime saturday = L(2024, 5, 18, 9);
  const DateTime sunday = L(2024, 5, 19, 23);
  EXPECT_FALSE(DateTimeUtil::isContainsWorkday(saturday, sunday, tables));
  // Without an end the answer is true although the start is a rest day; an end before the start
  // gives false.
  EXPECT_TRUE(DateTimeUtil::isContainsWorkday(saturday, std::nullopt, tables));
  EXPECT_FALSE(DateTimeUtil::isContainsWorkday(sunday, saturday, tables));
  // The tested moments keep start's time of day: Monday 08:00 is before Monday 09:00.
  EXPECT_FALSE(DateTimeUtil::isContainsWorkday(saturday, L(2024, 5, 20, 8), tables));
  // The end is inclusive: the third tested moment is Monday 09:00, exactly the end.
  EXPECT_TRUE(DateTimeUtil::isContainsWorkday(saturday, L(2024, 5, 20, 9), tables));
  tables.setBreakDay(6, false);
  // The start day itself is tested, so a working Saturday is enough.
  EXPECT_TRUE(DateTimeUtil::isContainsWorkday(saturday, sunday, tables));

  // Every weekday a rest day: a long range holds no work day and the scan stays bounded.
  WorkdayTables allRest;
  for (int w = 1; w <= 7; ++w) allRest.setBreakDay(w, true);
  EXPECT_FALSE(DateTimeUtil::isContainsWorkday(saturday, L(2124, 1, 1), allRest));

  // Legal: Golden Week 2024 (1-7 October rest), then the make-up Saturday.
  WorkdayTables legal;
  for (int d = 1; d <= 7; ++d) legal.setHolidayType("2024-10-0" + std::to_string(d), 1);
  legal.setHolidayType("2024-10-12", 2);
  // Without the entries these would be ordinary weekdays from Tuesday on. The last moment tested
  // is 7 October 00:00, since the 8th lies past the end; moving the end to the 8th adds an
  // unlisted Tuesday, which works.
  EXPECT_FALSE(DateTimeUtil::isContainsWorkday(L(2024, 10, 1), L(2024, 10, 7, 12), legal, true));
  EXPECT_TRUE(DateTimeUtil::isContainsWorkday(L(2024, 10, 1), L(2024, 10, 8), legal, true));
  EXPECT_TRUE(DateTimeUtil::isContainsWorkday(L(2024, 10, 12), L(2024, 10, 13), legal, true));

  // Across the autumn change in Europe: Saturday, Sunday, then Monday 00:00 is reached.
  EXPECT_TRUE(DateTimeUtil::isContainsWorkday(L(2024, 10, 26), L(2024, 10, 28), WorkdayTables{}));
}

TEST_P(DateTimeUtilZoned, EbbinghausDays) {
  const DateTime start = L(2024, 3, 25, 8);
  // Day 0 counts, so the start is an Ebbinghaus day itself. From day 7 on the dates lie past
  // Europe's spring change, and addDays keeps them at 08:00.
  for (int d : {0, 1, 2, 4, 7, 15, 30, 45, 60, 150}) {
    EXPECT_TRUE(DateTimeUtil::isEbbinghausDay(DateTimeUtil::addDays(start, d), start)) << d;
  }
  // Most of these sit right beside a valid offset, so a count that is off by one shows up.
  for (int d : {3, 5, 14, 16, 29, 31, 44}) {
    EXPECT_FALSE(DateTimeUtil::isEbbinghausDay(DateTimeUtil::addDays(start, d), start)) << d;
  }
  // The distance is 1, which is a valid offset, so the order of the two dates has to be checked as
  // well.
  EXPECT_FALSE(DateTimeUtil::isEbbinghausDay(DateTimeUtil::addDays(start, -1), start));
  // The order is decided by the instant, not the date: the distance is 0 days, but an hour before
  // the start is still too early.
  EXPECT_FALSE(DateTimeUtil::isEbbinghausDay(L(2024, 3, 25, 7), start));  // same day, earlier time
}

TEST_P(DateTimeUtilZoned, CustomMonthAndYearRepeats) {
  // Two conditions hold together: the months since the start are a multiple of the interval, here
  // 4 of 2, and the day of the month is the same.
  EXPECT_TRUE(DateTimeUtil::isCustomMonthEvent(L(2024, 5, 31), L(2024, 1, 31), 2));
  // Three months fit the interval, but the 30th is not the 31st: a short month has no repeat,
  // where addMonths would clamp.
  EXPECT_FALSE(DateTimeUtil::isCustomMonthEvent(L(2024, 4, 30), L(2024, 1, 31), 3));
  EXPECT_FALSE(DateTimeUtil::isCustomMonthEvent(L(2024, 4, 30), L(2024, 1, 30), 2));
  // Months are counted across the year's end: 12 is a multiple of 3.
  EXPECT_TRUE(DateTimeUtil::isCustomMonthEvent(L(2025, 1, 30), L(2024, 1, 30), 3));
  // Two months before the start would divide evenly by 1, so earlier dates need a check of their
  // own.
  EXPECT_FALSE(DateTimeUtil::isCustomMonthEvent(L(2023, 11, 30), L(2024, 1, 30), 1));
  // An interval of 0 means no repeat, and it has to be ruled out before a remainder is taken.
  EXPECT_FALSE(DateTimeUtil::isCustomMonthEvent(L(2024, 3, 30), L(2024, 1, 30), 0));

  EXPECT_TRUE(DateTimeUtil::isCustomYearEvent(L(2028, 2, 29), L(2024, 2, 29), 4));
  // Three years fit an interval of 1, but 28 February does not stand in for the 29th.
  EXPECT_FALSE(DateTimeUtil::isCustomYearEvent(L(2027, 2, 28), L(2024, 2, 29), 1));
  EXPECT_FALSE(DateTimeUtil::isCustomYearEvent(L(2030, 5, 1), L(2024, 5, 1), 4));
  // The start date counts as a repeat, at zero years.
  EXPECT_TRUE(DateTimeUtil::isCustomYearEvent(L(2024, 5, 1), L(2024, 5, 1), 4));
  EXPECT_FALSE(DateTimeUtil::isCustomYearEvent(L(2023, 5, 1), L(2024, 5, 1), 1));
  EXPECT_FALSE(DateTimeUtil::isCustomYearEvent(L(2025, 5, 1), L(2024, 5, 1), 0));
}

INSTANTIATE_TEST_SUITE_P(Zones, DateTimeUtilZoned, ::testing::ValuesIn(test::kTestZones));

TEST(DateTimeUtil, TimezoneString) {
  struct Case {
    const char* zone;
    // A function rather than a ready value: the local time must be built after its row's zone is
    // set, not while the table is filled.
    DateTime (*make)();
    const char* expected;
  };
  const Case kCases[] = {
      {"Asia/Shanghai", [] { return L(2024, 3, 12); }, "+0800"},
      {"America/New_York", [] { return L(2024, 1, 12); }, "-0500"},
      {"America/New_York", [] { return L(2024, 7, 12); }, "-0400"},
      {"Asia/Kolkata", [] { return L(2024, 3, 12); }, "+0500"},
      {"America/St_Johns", [] { return L(2024, 1, 12); }, "-0300"},
      {"UTC", [] { return L(2024, 3, 12); }, "+0000"},
      {"Europe/Berlin", [] { return L(2024, 3, 31, 1); }, "+0100"},
      {"Europe/Berlin", [] { return L(2024, 3, 31, 3); }, "+0200"},
      {"Asia/Shanghai", [] { return DateTime::utc(2024, 3, 12); }, "+0000"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.zone);
    // Must come before make() and stay alive through timezoneString, since both depend on the
    // zone. The two Berlin rows differ because the offset belongs to the date passed in, 01:00
    // before the change and 03:00 after it.
    test::ScopedTimeZone zone(c.zone);
    EXPECT_EQ(DateTimeUtil::timezoneString(c.make()), c.expected);
  }
}

}  // namespace
}  // namespace moravin
