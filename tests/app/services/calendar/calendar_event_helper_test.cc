/*
 * Checks which date and time a stored calendar event should next remind on, and which numbers its
 * text id turns into for notifications. Tables of cases are built into events by makeEvent, passed
 * to getNearestEventDate with a fixed "now" and compared as text through show, so no result
 * depends on the real clock. The table-driven cases run once in each of two time zones, with the
 * zone set before a case is evaluated. A second suite reads rows from a fixture and compares the
 * same function with results computed elsewhere. The remaining tests cover id parsing and the
 * position of an event in the opened box.
 */
#include "services/calendar/calendar_event_helper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/calendar/usermodel/hive_db.h"
#include "support/scoped_time_zone.h"
#include "support/temp_home.h"
#include "utils/date_util/date_time.h"
#include "utils/date_util/workday_tables.h"
#include "utils/solarlunar/lunar_solar_converter.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

using namespace std::chrono;
using Json = nlohmann::ordered_json;

// Builds wall-clock time straight from calendar fields, with no zone attached, so a
// daylight-saving change cannot shift it. The day is not checked: at(2024, 4, 31) would become 1
// May.
LocalDateTime at(int y, unsigned m, unsigned d, int h = 0, int mi = 0, int s = 0) {
  return LocalDateTime(local_days(year(y) / month(m) / day(d))) + hours(h) + minutes(mi) + seconds(s);
}

// "yyyy-MM-dd HH:mm" (":ss" when the seconds are not zero) for readable failures.
std::string show(LocalDateTime t) {
  // Flooring splits the value into the calendar day and a non-negative rest below 24 hours, even
  // for dates before 1970, where a plain cast would round towards zero.
  const local_days dayPart = floor<days>(t);
  const year_month_day ymd(dayPart);
  const auto time = floor<seconds>(t - dayPart);
  // Seconds since midnight, converted to long to match %ld below. For 09:30 it is 34200: 34200 /
  // 3600 gives 9, and 34200 / 60 % 60 = 570 % 60 gives 30.
  const long total = static_cast<long>(time.count());
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), total / 3600,
                total / 60 % 60);
  std::string out = text;
  if (total % 60 != 0) out += ":" + std::to_string(total % 60);
  return out;
}

// Hour and minute of the day, written into the event's reminder JSON as "h" and "m".
struct Reminder {
  int h;
  int m;
};

// An event as the editors store it: start date text, then the rule, then the reminder.
EventTable makeEvent(const std::string& start, const Json& rule, std::optional<Reminder> reminder) {
  EventTable event;
  event.ev_unique_id = "event-20240101-000000-000-0";
  // The offset is fixed at +0800 even when the test runs in New York, where that instant is still
  // the previous day. The expected dates keep the written day, so the tables also pin that the
  // start is taken as a calendar date and not converted.
  event.ev_start_date = start + "T00:00:00.000+0800";
  // Goes through the setter because it also fills the parsed rule that the lookup needs;
  // UnreadableRuleGivesNow shows the setter leaving that rule empty on bad text.
  event.set_ev_recurrence(Json{{"RRULE", rule}}.dump());
  // Without a reminder the field keeps its default, and the occurrence then falls at 00:00, as the
  // "daily without a reminder" rows expect.
  if (reminder) event.set_ev_reminder(Json{{"h", reminder->h}, {"m", reminder->m}, {"list", nullptr}}.dump());
  return event;
}

// One table row. The name appears only in failure output, start is a "yyyy-MM-dd" date, and
// expected must be written exactly as show prints it.
struct Case {
  const char* name;
  const char* start;
  Json rule;
  std::optional<Reminder> reminder;
  LocalDateTime now;
  const char* expected;
};

// Runs each test once per zone name. The zone is process-wide state for local time, so it is held
// from SetUp to TearDown and not set inside single tests.
class CalendarEventHelperZones : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { zone_.emplace(GetParam()); }
  void TearDown() override { zone_.reset(); }

  // Uses EXPECT and a trace with the case name, so one wrong row is reported by name and the rows
  // after it still run. The work-day tables are passed in because their content decides the
  // WORKDAYLY and LEGALWORKDAYLY results.
  void runTable(const std::vector<Case>& cases, const WorkdaySource& workdays) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const EventTable event = makeEvent(c.start, c.rule, c.reminder);
      EXPECT_EQ(show(CalendarEventHelper::getNearestEventDate(event, c.now, workdays)), c.expected);
    }
  }

  // Tables with nothing set. Under them Saturday and Sunday are rest days for both work-day kinds:
  // a start on Saturday 2024-03-23 is expected to move to Monday 2024-03-25.
  WorkdayTables defaults_;

 private:
  std::optional<test::ScopedTimeZone> zone_;
};

// Lunar rules carry a null FREQ and put the frequency in LUNARFREQ; the day and month are then
// lunar. Day 11 of lunar month 2 is 2024-03-20 and 2025-03-10, the dates used in the rows below.
const Json kLunarRule = {{"FREQ", nullptr}, {"LUNARFREQ", "YEARLY"}, {"BYMONTHDAY", 11}, {"BYMONTH", 2}};

// With the start still ahead, the start itself is the answer even where BYWEEK or BYMONTHDAY names
// another day. The kinds that do move it are the custom week with chosen days, both work-day kinds
// and the month's last day. NONE has a single date, so it is returned even when it is already
// past.
TEST_P(CalendarEventHelperZones, SeriesThatHasNotBegunYieldsItsStart) {
  const Reminder r{9, 30};
  const LocalDateTime now = at(2024, 3, 5, 10, 0);  // a Tuesday
  runTable(
      {
          {"daily", "2024-03-20", {{"FREQ", "DAILY"}}, r, now, "2024-03-20 09:30"},
          {"weekly, BYWEEK another day", "2024-03-20", {{"FREQ", "WEEKLY"}, {"BYWEEK", "MO"}}, r, now,
           "2024-03-20 09:30"},
          {"monthly, BYMONTHDAY another day", "2024-03-20", {{"FREQ", "MONTHLY"}, {"BYMONTHDAY", 5}}, r,
           now, "2024-03-20 09:30"},
          {"seasonly", "2024-03-20", {{"FREQ", "SEASONLY"}, {"BYMONTH", 3}, {"BYMONTHDAY", 20}}, r, now,
           "2024-03-20 09:30"},
          {"yearly", "2024-03-20", {{"FREQ", "YEARLY"}, {"BYMONTH", 3}, {"BYMONTHDAY", 20}}, r, now,
           "2024-03-20 09:30"},
          {"custom day", "2024-03-20", {{"FREQ", "CUSTOMDAY"}, {"CUSTOMCOUNT", 3}}, r, now,
           "2024-03-20 09:30"},
          {"custom week", "2024-03-20", {{"FREQ", "CUSTOMWEEK"}, {"CUSTOMCOUNT", 2}, {"BYWEEK", "WE"}}, r,
           now, "2024-03-20 09:30"},
          // The grid first shows it on Monday 1 April (the next active week).
          {"custom week moves to its first chosen day", "2024-03-21",
           {{"FREQ", "CUSTOMWEEK"}, {"CUSTOMCOUNT", 2}, {"BYWEEK", "MO,WE"}}, r, now, "2024-04-01 09:30"},
          {"custom month", "2024-03-20", {{"FREQ", "CUSTOMMONTH"}, {"CUSTOMCOUNT", 2}, {"BYMONTHDAY", 20}},
           r, now, "2024-03-20 09:30"},
          {"custom year", "2024-03-20",
           {{"FREQ", "CUSTOMYEAR"}, {"CUSTOMCOUNT", 2}, {"BYMONTH", 3}, {"BYMONTHDAY", 20}}, r, now,
           "2024-03-20 09:30"},
          {"ebbinghaus", "2024-03-20", {{"FREQ", "EBBINGHAUS"}}, r, now, "2024-03-20 09:30"},
          {"lunar yearly", "2024-03-20", kLunarRule, r, now, "2024-03-20 09:30"},
          {"work days move to Monday", "2024-03-23", {{"FREQ", "WORKDAYLY"}}, r, now, "2024-03-25 09:30"},
          {"legal work days move to Monday", "2024-03-23", {{"FREQ", "LEGALWORKDAYLY"}}, r, now,
           "2024-03-25 09:30"},
          {"month last day", "2024-04-10", {{"FREQ", "MONTHLASTDAYLY"}}, r, now, "2024-04-30 09:30"},
          {"none in the past", "2024-01-01", {{"FREQ", "NONE"}}, Reminder{8, 0}, now, "2024-01-01 08:00"},
      },
      defaults_);
}

// Pins the choice between today's slot and the next one. A slot counts as used from its exact
// minute: with a 09:00 reminder, 08:59 still gives today, while 09:00 gives tomorrow. A series
// that has ended answers with its last occurrence, which lies before now.
TEST_P(CalendarEventHelperZones, WorkedExamplesOfStartedSeries) {
  const Reminder nine{9, 0};
  // Some rows by hand: COUNT 4 from 1 March covers the 1st to the 4th, so the 4th is the last.
  // Every 3 days from the 1st gives the 1st, 4th and 7th. EBBINGHAUS counts days from the start:
  // on day 2, after the slot, day 4 (5 March) is next, and from day 21 it is day 30 (31 March).
  runTable(
      {
          {"daily before the reminder time", "2024-03-01", {{"FREQ", "DAILY"}}, nine, at(2024, 3, 5, 8, 59),
           "2024-03-05 09:00"},
          {"daily at the reminder time", "2024-03-01", {{"FREQ", "DAILY"}}, nine, at(2024, 3, 5, 9, 0),
           "2024-03-06 09:00"},
          {"daily after the reminder time", "2024-03-01", {{"FREQ", "DAILY"}}, nine,
           at(2024, 3, 5, 9, 0, 1), "2024-03-06 09:00"},
          {"daily ended yesterday", "2024-03-01", {{"FREQ", "DAILY"}, {"COUNT", 4}}, nine,
           at(2024, 3, 5, 10, 0), "2024-03-04 09:00"},
          {"daily without a reminder", "2024-03-01", {{"FREQ", "DAILY"}}, std::nullopt,
           at(2024, 3, 5, 10, 0), "2024-03-06 00:00"},
          {"daily without a reminder at midnight", "2024-03-01", {{"FREQ", "DAILY"}}, std::nullopt,
           at(2024, 3, 5), "2024-03-06 00:00"},
          {"weekly ignores BYWEEK", "2024-02-28", {{"FREQ", "WEEKLY"}, {"BYWEEK", "MO,FR"}}, nine,
           at(2024, 3, 5, 10, 0), "2024-03-06 09:00"},
          {"29 February, common year", "2024-02-29",
           {{"FREQ", "YEARLY"}, {"BYMONTH", 2}, {"BYMONTHDAY", 29}}, nine, at(2024, 3, 5, 10, 0),
           "2025-02-28 09:00"},
          {"29 February, leap year", "2024-02-29",
           {{"FREQ", "YEARLY"}, {"BYMONTH", 2}, {"BYMONTHDAY", 29}}, nine, at(2027, 3, 1, 10, 0),
           "2028-02-29 09:00"},
          {"month last day, COUNT 3, asked in May", "2024-01-15",
           {{"FREQ", "MONTHLASTDAYLY"}, {"COUNT", 3}}, nine, at(2024, 5, 10, 10, 0), "2024-03-31 09:00"},
          {"every 3 days from the 1st, asked on the 5th", "2024-03-01",
           {{"FREQ", "CUSTOMDAY"}, {"CUSTOMCOUNT", 3}}, nine, at(2024, 3, 5, 10, 0), "2024-03-07 09:00"},
          {"ebbinghaus 21 days in: day 30", "2024-03-01", {{"FREQ", "EBBINGHAUS"}}, nine,
           at(2024, 3, 22, 10, 0), "2024-03-31 09:00"},
          {"ebbinghaus uses its own search", "2024-03-01", {{"FREQ", "EBBINGHAUS"}}, nine,
           at(2024, 3, 3, 10, 0), "2024-03-05 09:00"},
          {"work day on Friday evening: Monday", "2024-03-01", {{"FREQ", "WORKDAYLY"}}, nine,
           at(2024, 3, 8, 18, 0), "2024-03-11 09:00"},
          {"legal work day on Friday evening: Monday", "2024-03-01", {{"FREQ", "LEGALWORKDAYLY"}}, nine,
           at(2024, 3, 8, 18, 0), "2024-03-11 09:00"},
          {"lunar yearly after this year's date", "2024-03-20", kLunarRule, nine, at(2024, 3, 21, 10, 0),
           "2025-03-10 09:00"},
          {"unknown FREQ gives now", "2024-03-01", {{"FREQ", "HOURLY"}}, nine, at(2024, 3, 5, 10, 7),
           "2024-03-05 10:07"},
      },
      defaults_);
}

// Mended behaviour: month ends do not drift, lunar dates early in the solar year are not a
// year late, searches find the true next occurrence, every search ends.
TEST_P(CalendarEventHelperZones, MendedSearches) {
  const Reminder nine{9, 0};
  // Day 31 is cut to the length of a shorter month, but each month is worked out from the rule's
  // own day. That gives 29 February and then 31 March; stepping on from the cut date would give 29
  // March.
  const Json monthly31 = {{"FREQ", "MONTHLY"}, {"BYMONTHDAY", 31}};
  // Lunar month 12 usually falls in the following solar year: day 20 of it is 2024-01-30,
  // 2025-01-19 and 2026-02-07. A search that starts from the lunar year with the same number as
  // the solar one would pass over the January date.
  const Json lunar1220 = {{"FREQ", nullptr}, {"LUNARFREQ", "YEARLY"}, {"BYMONTHDAY", 20}, {"BYMONTH", 12}};
  // Unlike MONTHLY, the custom kinds skip an interval that lacks the day. Every 29 months from
  // January 2024 meets months without a 31st five times, and only step six, 6 * 29 = 174 months
  // on, reaches July 2038. Likewise 2100, 2200 and 2300 have no 29 February, so 2400 is next. When
  // the next year would be 2000 + 9999 = 11999, the search ends on today's slot, although that has
  // passed.
  runTable(
      {
          {"monthly 31st in February", "2024-01-31", monthly31, nine, at(2024, 2, 10), "2024-02-29 09:00"},
          {"monthly 31st after February: back to the 31st", "2024-01-31", monthly31, nine,
           at(2024, 2, 29, 10, 0), "2024-03-31 09:00"},
          {"monthly 31st in April", "2024-01-31", monthly31, nine, at(2024, 4, 2), "2024-04-30 09:00"},
          {"seasonly 31st in April", "2024-01-31",
           {{"FREQ", "SEASONLY"}, {"BYMONTH", 1}, {"BYMONTHDAY", 31}}, nine, at(2024, 4, 1),
           "2024-04-30 09:00"},
          {"seasonly 31st after April", "2024-01-31",
           {{"FREQ", "SEASONLY"}, {"BYMONTH", 1}, {"BYMONTHDAY", 31}}, nine, at(2024, 5, 1),
           "2024-07-31 09:00"},
          {"monthly 31st ended mid-March: February's end", "2024-01-31",
           {{"FREQ", "MONTHLY"}, {"BYMONTHDAY", 31}, {"UNTIL", "20240315T235959"}}, nine, at(2024, 4, 2),
           "2024-02-29 09:00"},
          {"monthly 31st, COUNT 2: ends on 29 February", "2024-01-31",
           {{"FREQ", "MONTHLY"}, {"BYMONTHDAY", 31}, {"COUNT", 2}}, nine, at(2024, 3, 5),
           "2024-02-29 09:00"},
          {"yearly 29 February ended in 2026", "2024-02-29",
           {{"FREQ", "YEARLY"}, {"BYMONTH", 2}, {"BYMONTHDAY", 29}, {"UNTIL", "20260601T235959"}}, nine,
           at(2027, 3, 1), "2026-02-28 09:00"},
          {"month last day from a month's end, COUNT 2", "2024-01-31",
           {{"FREQ", "MONTHLASTDAYLY"}, {"COUNT", 2}}, nine, at(2024, 3, 1), "2024-02-29 09:00"},
          {"month last day from a month's end, COUNT 2, before the month end the grid leaves out",
           "2024-01-31", {{"FREQ", "MONTHLASTDAYLY"}, {"COUNT", 2}}, nine, at(2024, 3, 30), "2024-02-29 09:00"},
          {"month last day until a month's end keeps that end", "2024-01-10",
           {{"FREQ", "MONTHLASTDAYLY"}, {"UNTIL", "20240331T235959"}}, nine, at(2024, 3, 30),
           "2024-03-31 09:00"},
          {"month last day after an end on a month's end", "2024-01-10",
           {{"FREQ", "MONTHLASTDAYLY"}, {"UNTIL", "20240331T235959"}}, nine, at(2024, 4, 5),
           "2024-03-31 09:00"},
          {"lunar 12/20 in January: this solar year", "2024-01-30", lunar1220, nine, at(2025, 1, 10),
           "2025-01-19 09:00"},
          {"lunar 12/20 after it: next January", "2024-01-30", lunar1220, nine, at(2025, 1, 20),
           "2026-02-07 09:00"},
          {"lunar 12/20 ended: last occurrence", "2024-01-30",
           {{"FREQ", nullptr}, {"LUNARFREQ", "YEARLY"}, {"BYMONTHDAY", 20}, {"BYMONTH", 12},
            {"UNTIL", "20250301T235959"}},
           nine, at(2025, 6, 1), "2025-01-19 09:00"},
          {"ebbinghaus 20 days in: day 30, ten days ahead", "2024-03-02", {{"FREQ", "EBBINGHAUS"}}, nine,
           at(2024, 3, 22, 10, 0), "2024-04-01 09:00"},
          // 1542 days in; the next multiple of 15 is day 1545.
          {"ebbinghaus far along", "2020-01-01", {{"FREQ", "EBBINGHAUS"}}, nine, at(2024, 3, 22, 10, 0),
           "2024-03-25 09:00"},
          {"custom month 31st every 29 months: 174 months on", "2024-01-31",
           {{"FREQ", "CUSTOMMONTH"}, {"CUSTOMCOUNT", 29}, {"BYMONTHDAY", 31}}, nine, at(2024, 2, 1),
           "2038-07-31 09:00"},
          {"custom year 29 February every 100 years", "2000-02-29",
           {{"FREQ", "CUSTOMYEAR"}, {"CUSTOMCOUNT", 100}, {"BYMONTH", 2}, {"BYMONTHDAY", 29}}, nine,
           at(2024, 3, 1), "2400-02-29 09:00"},
          {"custom year past the last searchable year", "2000-02-29",
           {{"FREQ", "CUSTOMYEAR"}, {"CUSTOMCOUNT", 9999}, {"BYMONTH", 2}, {"BYMONTHDAY", 29}}, nine,
           at(2024, 3, 1, 10, 0), "2024-03-01 09:00"},
          {"custom month at the interval cap", "2000-02-29",
           {{"FREQ", "CUSTOMMONTH"}, {"CUSTOMCOUNT", 10000}, {"BYMONTHDAY", 29}}, nine,
           at(2024, 3, 1, 10, 0), "2833-06-29 09:00"},
          {"custom week every 99 weeks", "2024-01-03",
           {{"FREQ", "CUSTOMWEEK"}, {"CUSTOMCOUNT", 99}, {"BYWEEK", "WE"}}, nine, at(2024, 1, 4),
           "2025-11-26 09:00"},
      },
      defaults_);
}

// Each block fills its own tables, so a setting from one cannot affect another. The two work-day
// kinds read different data: WORKDAYLY follows the weekly break days, LEGALWORKDAYLY also the
// dated holiday list.
TEST_P(CalendarEventHelperZones, WorkDaysFollowTheSettingsAndTheHolidayList) {
  const Reminder nine{9, 0};
  // Only Wednesday is a work day: from a Thursday the next one is six days away.
  WorkdayTables wednesdays;
  // Weekdays are numbered from Monday as 1, so 3 is Wednesday; true marks a day of rest.
  for (int w = 1; w <= 7; ++w) wednesdays.setBreakDay(w, w != 3);
  // In the second row the series ends on Sunday 17 March, so the last occurrence is found by going
  // back to Wednesday the 13th, not by using the end date itself.
  runTable({{"only Wednesdays", "2024-03-01", {{"FREQ", "WORKDAYLY"}}, nine, at(2024, 3, 7, 10, 0),
             "2024-03-13 09:00"},
            {"only Wednesdays, counted: ends on a Wednesday", "2024-03-01",
             {{"FREQ", "WORKDAYLY"}, {"UNTIL", "20240317T235959"}}, nine, at(2024, 3, 20, 10, 0),
             "2024-03-13 09:00"}},
           wednesdays);

  // Every weekday a rest day: no work day exists; the search ends on today's slot.
  WorkdayTables allRest;
  for (int w = 1; w <= 7; ++w) allRest.setBreakDay(w, true);
  runTable({{"no work day at all", "2024-03-01", {{"FREQ", "WORKDAYLY"}}, nine, at(2024, 3, 7, 10, 0),
             "2024-03-07 09:00"}},
           allRest);

  // A twelve-day official break, then a make-up Saturday.
  WorkdayTables holidays;
  // Type 1 marks a date as a rest day. Keys are zero-padded "yyyy-MM-dd" text, hence %02d for the
  // first nine days.
  for (int d = 1; d <= 12; ++d) {
    char date[16];
    std::snprintf(date, sizeof date, "2024-10-%02d", d);
    holidays.setHolidayType(date, 1);
  }
  // Has to come after the loop, which has already listed the 12th as rest; the later entry
  // replaces it. Type 2 makes a date a work day, here although it is a Saturday.
  holidays.setHolidayType("2024-10-12", 2);
  // Asked on Monday 30 September after 09:00, the legal kind passes over 1 to 11 October and lands
  // on the 12th. At 08:00 that day's own slot is still ahead. WORKDAYLY does not look at the list
  // and takes Tuesday 1 October.
  runTable({{"legal work day after a long break", "2024-09-02", {{"FREQ", "LEGALWORKDAYLY"}}, nine,
             at(2024, 9, 30, 10, 0), "2024-10-12 09:00"},
            {"a listed rest day on a weekday is skipped", "2024-09-02", {{"FREQ", "LEGALWORKDAYLY"}},
             nine, at(2024, 9, 30, 8, 0), "2024-09-30 09:00"},
            {"work days ignore the legal list", "2024-09-02", {{"FREQ", "WORKDAYLY"}}, nine,
             at(2024, 9, 30, 10, 0), "2024-10-01 09:00"}},
           holidays);

  // A year of official rest days: the search gives up on today's slot.
  WorkdayTables endless;
  // Fills two full years. The first unlisted weekday is 1 January 2026, 665 days after the "now"
  // used below, so the expected result also shows that the search stops before getting that far.
  for (local_days d = local_days(2024y / 1 / 1); d <= local_days(2025y / 12 / 31); d += days{1}) {
    const year_month_day ymd(d);
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    endless.setHolidayType(date, 1);
  }
  runTable({{"no legal work day within a year", "2024-01-01", {{"FREQ", "LEGALWORKDAYLY"}}, nine,
             at(2024, 3, 7, 10, 0), "2024-03-07 09:00"}},
           endless);
}

// Whole days are calendar days: the wall-clock time stays across daylight-saving changes
// (America/New_York moves on 2024-03-10 and 2024-11-03).
TEST_P(CalendarEventHelperZones, DayStepsKeepTheWallClockTime) {
  const Reminder nine{9, 0};
  // Adding 24 elapsed hours would fail here: in New York, 09:00 on 9 March plus 24 hours is 10:00
  // on the 10th, and 09:00 on 2 November plus 24 hours is 08:00 on the 3rd. Shanghai has no clock
  // change on these dates and must give the same text.
  runTable({{"daily across spring forward", "2024-03-01", {{"FREQ", "DAILY"}}, nine, at(2024, 3, 9, 10, 0),
             "2024-03-10 09:00"},
            {"daily across fall back", "2024-10-01", {{"FREQ", "DAILY"}}, nine, at(2024, 11, 2, 10, 0),
             "2024-11-03 09:00"},
            {"every 2 days across spring forward", "2024-03-01", {{"FREQ", "CUSTOMDAY"}, {"CUSTOMCOUNT", 2}},
             Reminder{23, 30}, at(2024, 3, 10, 1, 0), "2024-03-11 23:30"},
            {"weekly across fall back", "2024-10-27", {{"FREQ", "WEEKLY"}}, Reminder{0, 15},
             at(2024, 10, 28), "2024-11-03 00:15"}},
           defaults_);
}

TEST_P(CalendarEventHelperZones, UnreadableRuleGivesNow) {
  EventTable event;
  event.ev_start_date = "2024-03-01T00:00:00.000+0800";
  event.set_ev_recurrence("not json");
  // Checked first so that the result below can only come from the missing rule. The answer is now
  // itself, 10:07, not a reminder slot or the start date.
  ASSERT_FALSE(event.rule.has_value());
  EXPECT_EQ(show(CalendarEventHelper::getNearestEventDate(event, at(2024, 3, 5, 10, 7), defaults_)),
            "2024-03-05 10:07");
}

TEST_P(CalendarEventHelperZones, NotificationIds) {
  // The id's date and time are read as local time, so the expected number differs by zone and is
  // computed here after the zone is set. The value has no fraction of a second, so the division to
  // seconds is exact.
  const int64_t local = DateTime::local(2024, 1, 2, 3, 4, 5).microsecondsSinceEpoch() / 1'000'000;
  // The sign carries meaning and 0 stands for an unreadable id, so the comparisons below tell
  // something only if this value is positive.
  EXPECT_GT(local, 0);
  // The third number group does not count: 001 and 999 give the same result. A last group of 1
  // makes the result negative, and parts after it are ignored. A different prefix, a missing
  // group, a non-digit in the date or empty text gives 0.
  EXPECT_EQ(CalendarEventHelper::uniqueId2Int("event-20240102-030405-001-0"), local);
  EXPECT_EQ(CalendarEventHelper::uniqueId2Int("event-20240102-030405-999-0"), local);
  EXPECT_EQ(CalendarEventHelper::uniqueId2Int("event-20240102-030405-001-1"), -local);
  EXPECT_EQ(CalendarEventHelper::uniqueId2Int("event-20240102-030405-001-0-extra"), local);
  EXPECT_EQ(CalendarEventHelper::uniqueId2Int("note-20240102-030405-001-0"), 0);
  EXPECT_EQ(CalendarEventHelper::uniqueId2Int("event-20240102-030405-001"), 0);
  EXPECT_EQ(CalendarEventHelper::uniqueId2Int("event-2024010x-030405-001-0"), 0);
  EXPECT_EQ(CalendarEventHelper::uniqueId2Int(""), 0);
}

// Shanghai matches the +0800 in the stored start dates; New York has another offset and changes
// its clocks, which shows up any conversion through elapsed time.
INSTANTIATE_TEST_SUITE_P(Zones, CalendarEventHelperZones,
                         testing::Values("Asia/Shanghai", "America/New_York"));

// The expected values fit position * 100 + number + 2: 0 * 100 + 4 + 2 = 6 and 1 * 100 + 0 + 2 =
// 102. An id that is not found counts as position -1, giving -98. Numbers below 100 keep
// neighbouring events apart.
TEST(CalendarEventHelperReminderIds, PositionInTheEventBox) {
  const std::vector<std::string> stored = {"event-a", "event-b"};
  EXPECT_EQ(CalendarEventHelper::uniqueId2ReminderId(stored, "event-a", 4), 6);
  EXPECT_EQ(CalendarEventHelper::uniqueId2ReminderId(stored, "event-b", 0), 102);
  EXPECT_EQ(CalendarEventHelper::uniqueId2ReminderId(stored, "event-x", 0), -98);
}

// The position counts in the box's key order, not in the order the events were put.
TEST(CalendarEventHelperReminderIds, ReadsTheEventBox) {
  // Must run before the box is opened: a closed box gives the same result as an id that is not
  // found.
  EXPECT_EQ(CalendarEventHelper::uniqueId2ReminderId("event-a", 0), -98) << "no box open";
  // Declared before the box is opened, so the directory object outlives the close at the end of
  // the test.
  const test::TempHome home;
  ASSERT_TRUE(HiveDb::open((home.documentsDir() / "Moravin").string()).isOk());
  // Put in reverse on purpose. Counting in the order of insertion would place "event-a" second and
  // give 106 instead of 6.
  for (const char* id : {"event-b", "event-a"}) {
    auto event = std::make_shared<EventTable>();
    event->ev_unique_id = id;
    ASSERT_TRUE(HiveDb::eventTable()->put(id, event).isOk());
  }
  EXPECT_EQ(CalendarEventHelper::uniqueId2ReminderId("event-a", 4), 6);
  EXPECT_EQ(CalendarEventHelper::uniqueId2ReminderId("event-b", 1), 103);
  EXPECT_EQ(CalendarEventHelper::uniqueId2ReminderId("event-c", 0), -98);
  // The database is reached through static functions and so shared within the process; left open,
  // it would change what a later "no box open" check sees.
  HiveDb::close();
}

// The kinds that RFC 5545 can express, against a table that an independent
// implementation (the npm package rrule) computed; see tests/fixtures/rrule/generate.js.
class RruleCrossCheck : public testing::TestWithParam<const char*> {};

TEST_P(RruleCrossCheck, NextOccurrenceMatchesTheReferenceTable) {
  // Set before any row is evaluated and kept for the whole test. The rows hold wall-clock text
  // without a zone, so both zones must produce the same results.
  const test::ScopedTimeZone zone(GetParam());
  std::ifstream in(std::string(moravin::test::sourceDir()) + "/tests/fixtures/rrule/next_occurrences.tsv");
  ASSERT_TRUE(in) << "fixture missing";
  const WorkdayTables workdays;
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string kind, start, reminder, interval, byweek, end, nowDate, nowTime, expectedDate, expectedTime;
    // Columns are split on white space, so an unused one needs a placeholder such as "-"; an empty
    // column would shift the rest to the left. Fewer than ten fields set the fail flag checked
    // next.
    fields >> kind >> start >> reminder >> interval >> byweek >> end >> nowDate >> nowTime >> expectedDate >>
        expectedTime;
    ASSERT_FALSE(fields.fail()) << line;
    SCOPED_TRACE(line);

    const int day = std::stoi(start.substr(8, 2));
    const int monthNumber = std::stoi(start.substr(5, 2));
    Json rule = {{"FREQ", kind}};
    // The rule's day, and the month for yearly kinds, come from the start date, so rule and start
    // agree in each row.
    if (kind == "MONTHLY" || kind == "CUSTOMMONTH") rule["BYMONTHDAY"] = day;
    if (kind == "YEARLY" || kind == "CUSTOMYEAR") {
      rule["BYMONTH"] = monthNumber;
      rule["BYMONTHDAY"] = day;
    }
    // rfind with position 0 is a prefix test. The interval is converted only for the CUSTOM kinds,
    // so other rows need no number there.
    if (kind.rfind("CUSTOM", 0) == 0) rule["CUSTOMCOUNT"] = std::stoi(interval);
    if (byweek != "-") rule["BYWEEK"] = byweek;
    if (end.rfind("COUNT:", 0) == 0) rule["COUNT"] = std::stoi(end.substr(6));
    // The end is extended to the last second of its day, so an occurrence on that day still
    // belongs to the series. An end with neither prefix leaves the series open.
    if (end.rfind("UNTIL:", 0) == 0) rule["UNTIL"] = end.substr(6) + "T235959";

    const Reminder r{std::stoi(reminder.substr(0, 2)), std::stoi(reminder.substr(3, 2))};
    const EventTable event = makeEvent(start, rule, r);
    const LocalDateTime now = at(std::stoi(nowDate.substr(0, 4)), std::stoi(nowDate.substr(5, 2)),
                                 std::stoi(nowDate.substr(8, 2)), std::stoi(nowTime.substr(0, 2)),
                                 std::stoi(nowTime.substr(3, 2)), std::stoi(nowTime.substr(6, 2)));
    // The expected time must be "HH:mm": reminders have no seconds, so show prints none.
    EXPECT_EQ(show(CalendarEventHelper::getNearestEventDate(event, now, workdays)),
              expectedDate + " " + expectedTime);
    ++rows;
  }
  // Guards against a cut-off or empty fixture, which would otherwise pass with few or no
  // comparisons. Adding or removing rows means changing this number too.
  EXPECT_EQ(rows, 640);
}

INSTANTIATE_TEST_SUITE_P(Zones, RruleCrossCheck, testing::Values("Asia/Shanghai", "America/New_York"));

}  // namespace
}  // namespace moravin
