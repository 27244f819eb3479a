// Repeat-rule parsing of events: the last allowed day from COUNT or UNTIL, validation of
// outside numbers, the start date, weekdays and the local JSON form.
#include "services/calendar/usermodel/event_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "fakes/captured_log.h"
#include "services/calendar/usermodel/e_repeat_type.h"
#include "support/scoped_time_zone.h"

namespace moravin {
namespace {

using namespace std::chrono;

// Counts the fields as local_days, so no time zone is applied: at(2024, 6, 1, 12) is noon on the
// wall clock whatever zone a test has set.
LocalDateTime at(int y, unsigned m, unsigned d, int h = 0, int mi = 0, int s = 0) {
  return LocalDateTime{local_days{year{y} / month{m} / day{d}}} + hours{h} + minutes{mi} + seconds{s};
}

// Splits the time at its floored day to get the date and the time of day. Fractions of a second
// are not printed, so 23:59:59.999 and 23:59:59 look alike and the end dates below are compared to
// the second only.
std::string show(const std::optional<LocalDateTime>& t) {
  if (!t) return "none";
  const auto day = floor<days>(*t);
  const year_month_day ymd{day};
  const hh_mm_ss<microseconds> hms{*t - day};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02lld:%02lld:%02lld", int{ymd.year()}, unsigned{ymd.month()},
                unsigned{ymd.day()}, static_cast<long long>(hms.hours().count()),
                static_cast<long long>(hms.minutes().count()), static_cast<long long>(hms.seconds().count()));
  return buf;
}

// Pins the clock to 2024-06-01 12:00 local and the zone to one without DST.
class EventTableTest : public ::testing::Test {
 protected:
  // The clock hands out UTC, so noon local holds only together with the zone: 04:00 UTC plus 8
  // hours. Rows that end "today" depend on both.
  void SetUp() override {
    zone_.emplace("Asia/Shanghai");
    RecordClock::setNow([] { return UtcDateTime{sys_days{2024y / June / 1} + hours{4}}; });
    EventTable::setRestDayLookup(nullptr);
  }
  // The clock and the rest-day lookup are static and outlive the fixture, so they are put back
  // here; otherwise a lookup set by one test would decide the working days of the next.
  void TearDown() override {
    RecordClock::setNow(nullptr);
    EventTable::setRestDayLookup(nullptr);
    zone_.reset();
  }

  // The start date has to be in place before the rule: untilDate is a plain field filled while the
  // rule is set, and a COUNT is reckoned from the start day. With the two lines swapped, the end
  // would be worked out without that day.
  static EventTable eventFrom(const std::string& start, const std::string& rule) {
    EventTable e;
    e.ev_start_date = start;
    e.set_ev_recurrence(rule);
    return e;
  }

 private:
  // Optional so that SetUp can open the zone and TearDown can close it at a chosen point, after
  // the clock is reset.
  std::optional<test::ScopedTimeZone> zone_;
};

// One row of the table below. The rule is the inner map only, since the test wraps it in
// {"RRULE":...}, and until is written in the format of show().
struct EndCase {
  const char* name;
  const char* start;  // yyyy-MM-dd
  const char* rule;   // the RRULE map
  const char* until;  // expected untilDate, or "none"
};

// COUNT includes the start day, so DAILY with 3 from March 5 ends on March 7, at the day's last
// second. Month and year steps clamp to the target month: January 31 plus one month is February
// 29. SEASONLY steps three months, so 3 from January 15 adds six. Custom weeks run from the Monday
// of the start week: May 15, 2024 is a Wednesday, its Monday is May 13, and two weeks on is May
// 27. The capped DAILY row is one million occurrences, 999,999 days after the start.
const EndCase kEndCases[] = {
    {"daily 3", "2024-03-05", R"({"FREQ":"DAILY","COUNT":3})", "2024-03-07 23:59:59"},
    {"weekly 2", "2024-03-05", R"({"FREQ":"WEEKLY","COUNT":2})", "2024-03-12 23:59:59"},
    {"monthly 2 from Jan 31", "2024-01-31", R"({"FREQ":"MONTHLY","COUNT":2})", "2024-02-29 23:59:59"},
    {"month last day 2", "2024-01-10", R"({"FREQ":"MONTHLASTDAYLY","COUNT":2})", "2024-03-10 23:59:59"},
    {"season 3", "2024-01-15", R"({"FREQ":"SEASONLY","COUNT":3})", "2024-07-15 23:59:59"},
    {"yearly 2 from Feb 29", "2024-02-29", R"({"FREQ":"YEARLY","COUNT":2})", "2025-02-28 23:59:59"},
    {"lunar 2", "2024-02-10", R"({"FREQ":null,"LUNAR:FREQ":"YEARLY","BYMONTHDAY":1,"BYMONTH":1,"COUNT":2})",
     "2025-03-10 23:59:59"},
    {"lunar tested before FREQ", "2024-02-10", R"({"FREQ":"DAILY","LUNARFREQ":"YEARLY","COUNT":2})",
     "2025-03-10 23:59:59"},
    {"none", "2024-03-05", R"({"FREQ":"NONE","COUNT":5})", "2024-03-05 23:59:59"},
    {"ebbinghaus 1", "2024-03-05", R"({"FREQ":"EBBINGHAUS","COUNT":1})", "2024-03-05 23:59:59"},
    {"ebbinghaus 6", "2024-03-05", R"({"FREQ":"EBBINGHAUS","COUNT":6})", "2024-03-20 23:59:59"},
    {"ebbinghaus 7", "2024-03-05", R"({"FREQ":"EBBINGHAUS","COUNT":7})", "2024-04-04 23:59:59"},
    {"ebbinghaus 8", "2024-03-05", R"({"FREQ":"EBBINGHAUS","COUNT":8})", "2024-04-19 23:59:59"},
    {"workday 5 from Monday", "2024-03-04", R"({"FREQ":"WORKDAYLY","COUNT":5})", "2024-03-10 23:59:59"},
    {"workday 3 from Monday", "2024-03-04", R"({"FREQ":"WORKDAYLY","COUNT":3})", "2024-03-06 23:59:59"},
    {"workday 2 from Friday", "2024-03-08", R"({"FREQ":"WORKDAYLY","COUNT":2})", "2024-03-11 23:59:59"},
    {"workday 1 from Saturday", "2024-03-09", R"({"FREQ":"WORKDAYLY","COUNT":1})", "2024-03-11 23:59:59"},
    {"custom day 3", "2024-03-05", R"({"FREQ":"CUSTOMDAY","COUNT":3})", "2024-03-07 23:59:59"},
    {"custom day 3 every 2", "2024-03-05", R"({"FREQ":"CUSTOMDAY","COUNT":3,"CUSTOMCOUNT":2})",
     "2024-03-09 23:59:59"},
    {"custom week 2 every 1", "2024-05-15", R"({"FREQ":"CUSTOMWEEK","COUNT":2,"CUSTOMCOUNT":1})",
     "2024-05-27 23:59:59"},
    {"custom month 2 every 3", "2024-01-31", R"({"FREQ":"CUSTOMMONTH","COUNT":2,"CUSTOMCOUNT":3})",
     "2024-04-30 23:59:59"},
    {"custom year 2 every 4", "2024-02-29", R"({"FREQ":"CUSTOMYEAR","COUNT":2,"CUSTOMCOUNT":4})",
     "2028-02-29 23:59:59"},
    {"unknown kind ends today", "2024-03-05", R"({"FREQ":"HOURLY","COUNT":2})", "2024-06-01 23:59:59"},
    {"absent kind ends today", "2024-03-05", R"({"COUNT":2})", "2024-06-01 23:59:59"},
    {"until", "2024-03-05", R"({"FREQ":"DAILY","COUNT":0,"UNTIL":"20240331T235959"})", "2024-03-31 23:59:59"},
    {"until with Z", "2024-03-05", R"({"FREQ":"DAILY","UNTIL":"20240331T120000Z"})", "2024-03-31 12:00:00"},
    {"until as a date alone is the end of that day", "2024-03-05", R"({"FREQ":"DAILY","UNTIL":"20240331"})",
     "2024-03-31 23:59:59"},
    {"endless", "2024-03-05", R"({"FREQ":"DAILY","COUNT":0})", "none"},
    // Numbers from outside that would divide by zero, loop or overflow.
    {"custom count 0 counts as 1", "2024-03-05", R"({"FREQ":"CUSTOMDAY","COUNT":3,"CUSTOMCOUNT":0})",
     "2024-03-07 23:59:59"},
    {"negative custom count counts as 1", "2024-03-05", R"({"FREQ":"CUSTOMWEEK","COUNT":2,"CUSTOMCOUNT":-4})",
     "2024-03-18 23:59:59"},
    {"huge count is capped", "2024-03-05", R"({"FREQ":"DAILY","COUNT":9223372036854775807})",
     "4762-01-30 23:59:59"},
    {"huge count and interval stop at year 9999", "2024-03-05",
     R"({"FREQ":"CUSTOMYEAR","COUNT":9000000000000000000,"CUSTOMCOUNT":9000000000000000000})",
     "9999-12-05 23:59:59"},
};

// Runs each row through the setter and compares the end it leaves in untilDate. An unknown or
// absent FREQ still yields a rule, which ends on the pinned day, June 1. A trailing Z on UNTIL
// does not shift the time: 120000Z stays 12:00:00 although the zone is eight hours ahead.
TEST_F(EventTableTest, UntilDateOfEveryKind) {
  for (const auto& c : kEndCases) {
    SCOPED_TRACE(c.name);
    const EventTable e = eventFrom(std::string(c.start) + "T00:00:00.000+0800", std::string(R"({"RRULE":)") + c.rule + "}");
    // ASSERT leaves the whole test at the first row without a rule, while the EXPECT on the end
    // date lets the remaining rows run.
    ASSERT_TRUE(e.rule.has_value());
    EXPECT_EQ(show(e.untilDate), c.until);
  }
}

// Empty text and the word null count as "no repeat", not as unreadable: they give a NONE rule with
// COUNT 1, where broken text leaves no rule at all.
TEST_F(EventTableTest, EmptyOrNullRuleIsOneOccurrenceOnTheStartDay) {
  for (const char* text : {"", "null"}) {
    SCOPED_TRACE(text);
    const EventTable e = eventFrom("2024-03-05T00:00:00.000+0800", text);
    ASSERT_TRUE(e.rule.has_value());
    EXPECT_EQ(e.rule->FREQ, "NONE");
    EXPECT_EQ(e.rule->COUNT, 1);
    EXPECT_EQ(show(e.untilDate), "2024-03-05 23:59:59");
  }
  // A missing text takes the same default rule, but the stored value stays absent, so reading it
  // back does not turn it into an empty string.
  EventTable absent;
  absent.ev_start_date = "2024-03-05T00:00:00.000+0800";
  absent.set_ev_recurrence(std::nullopt);
  EXPECT_FALSE(absent.ev_recurrence().has_value());
  EXPECT_EQ(absent.rule->FREQ, "NONE");
}

// WORKDAYLY asks the lookup about each weekday, while LEGALWORKDAYLY passes it by. The lookup must
// be set before an event is built, because the end date is worked out inside the rule setter and
// not when it is read.
TEST_F(EventTableTest, WorkDaysFollowTheSettingsButLegalWorkDaysDoNot) {
  // Wednesday is a rest day as well: five working days a week.
  EventTable::setRestDayLookup([](int weekday) { return weekday == 3 || weekday >= 6; });
  const auto settings = eventFrom("2024-03-04T00:00:00.000+0800", R"({"RRULE":{"FREQ":"WORKDAYLY","COUNT":3}})");
  EXPECT_EQ(show(settings.untilDate), "2024-03-07 23:59:59");  // Mon, Tue, (Wed), Thu
  // The lookup is still installed here, yet Wednesday counts: three days from Monday, March 4 end
  // on March 6, one day earlier than above.
  const auto legal = eventFrom("2024-03-04T00:00:00.000+0800", R"({"RRULE":{"FREQ":"LEGALWORKDAYLY","COUNT":3}})");
  EXPECT_EQ(show(legal.untilDate), "2024-03-06 23:59:59");

  // No working day at all: the rule still reads, ending on its start day.
  EventTable::setRestDayLookup([](int) { return true; });
  // With every weekday at rest, a walk to the third working day would have nowhere to stop. The
  // expected end is the start day itself.
  const auto none = eventFrom("2024-03-04T00:00:00.000+0800", R"({"RRULE":{"FREQ":"WORKDAYLY","COUNT":3}})");
  ASSERT_TRUE(none.rule.has_value());
  EXPECT_EQ(show(none.untilDate), "2024-03-04 23:59:59");
}

// Text that is no JSON, is not a map or has a field of the wrong type drops the rule as a whole,
// and with it the end date. The raw text is kept, so what was stored can still be read back
// unchanged.
TEST_F(EventTableTest, UnreadableRulesLeaveNoRuleButTheEventLoads) {
  const char* kBad[] = {
      "not json",
      R"([1,2])",
      R"({"RRULE":{"FREQ":5}})",             // wrong type
      R"({"RRULE":{"COUNT":"3"}})",          // wrong type
      R"({"RRULE":{"COUNT":1.5}})",          // a real where an integer belongs
  };
  for (const char* text : kBad) {
    SCOPED_TRACE(text);
    const EventTable e = eventFrom("2024-03-05T00:00:00.000+0800", text);
    EXPECT_FALSE(e.rule.has_value());
    EXPECT_FALSE(e.untilDate.has_value());
    EXPECT_EQ(e.ev_recurrence(), text);
  }
}

// Only the end is dropped when UNTIL cannot be read; FREQ survives and the event goes on
// repeating. None of the rows has a COUNT, so nothing else could supply an end.
TEST_F(EventTableTest, AnUnreadableEndAloneLeavesAnEndlessRule) {
  test::CapturedLog::install();
  const char* kBadEnds[] = {
      R"({"RRULE":{"FREQ":"DAILY","UNTIL":"2024"}})",  // too short to read
      R"({"RRULE":{"FREQ":"DAILY","UNTIL":"2024ab31T235959"}})",
      R"({"RRULE":{"FREQ":"DAILY","UNTIL":20240331}})",  // a number, not text
  };
  for (const char* text : kBadEnds) {
    SCOPED_TRACE(text);
    // Emptied for each row, or a message logged for an earlier row would satisfy the check for
    // "UNTIL" below.
    test::CapturedLog::clear();
    const EventTable e = eventFrom("2024-03-05T00:00:00.000+0800", text);
    ASSERT_TRUE(e.rule.has_value()) << "the event would vanish from every date";
    EXPECT_EQ(e.rule->FREQ, "DAILY");
    EXPECT_FALSE(e.untilDate.has_value());
    EXPECT_FALSE(e.occurrenceEnd.has_value());
    EXPECT_TRUE(test::CapturedLog::contains("UNTIL")) << "the dropped end is logged";
  }
}

TEST_F(EventTableTest, CountedMonthEndsStopAtTheirLastMonthEnd) {
  // untilDate lies COUNT months after the start; the occurrences end a month earlier,
  // also when the start (and so untilDate) is a month's last day.
  const struct {
    const char* start;
    const char* until;
    // The month end of the COUNTth month. From January 31 with COUNT 2 the occurrences are January
    // 31 and February 29; untilDate, March 31, is a month end too, so using it as the limit would
    // let in a third.
    const char* occurrenceEnd;
  } cases[] = {{"2024-01-10", "2024-03-10 23:59:59", "2024-02-29 23:59:59"},
               {"2024-01-31", "2024-03-31 23:59:59", "2024-02-29 23:59:59"},
               {"2024-11-30", "2025-01-30 23:59:59", "2024-12-31 23:59:59"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    const EventTable e =
        eventFrom(std::string(c.start) + "T00:00:00.000+0800", R"({"RRULE":{"FREQ":"MONTHLASTDAYLY","COUNT":2}})");
    EXPECT_EQ(show(e.untilDate), c.until);
    EXPECT_EQ(show(e.occurrenceEnd), c.occurrenceEnd);
  }
  // Control case: only the month-end kind needs two different ends, so for DAILY both fields must
  // agree.
  const EventTable daily = eventFrom("2024-01-31T00:00:00.000+0800", R"({"RRULE":{"FREQ":"DAILY","COUNT":2}})");
  EXPECT_EQ(show(daily.occurrenceEnd), show(daily.untilDate)) << "other kinds end on untilDate";
}

// Values out of range are dropped one by one instead of failing the rule: month 13, day 0 and
// interval 0 read as absent. The upper bounds 12 and 31 still pass, and too large an interval is
// lowered to kMaxCustomCount, not dropped.
TEST_F(EventTableTest, OutsideNumbersAreValidated) {
  const auto e = eventFrom("2024-03-05T00:00:00.000+0800",
                           R"({"RRULE":{"FREQ":"YEARLY","BYMONTH":13,"BYMONTHDAY":0,"CUSTOMCOUNT":0,"COUNT":2}})");
  ASSERT_TRUE(e.rule.has_value());
  EXPECT_FALSE(e.rule->BYMONTH.has_value());
  EXPECT_FALSE(e.rule->BYMONTHDAY.has_value());
  EXPECT_FALSE(e.rule->CUSTOMCOUNT.has_value());
  const auto ok = eventFrom("2024-03-05T00:00:00.000+0800",
                            R"({"RRULE":{"FREQ":"YEARLY","BYMONTH":12,"BYMONTHDAY":31,"CUSTOMCOUNT":99999999}})");
  EXPECT_EQ(ok.rule->BYMONTH, 12);
  EXPECT_EQ(ok.rule->BYMONTHDAY, 31);
  EXPECT_EQ(ok.rule->CUSTOMCOUNT, RRULE::kMaxCustomCount);
}

// The setter rewrites the key LUNARFREQ to LUNAR:FREQ in the stored text and leaves the rest as it
// was, while the parsed rule holds the value under LUNARFREQ.
TEST_F(EventTableTest, LunarFreqIsStoredWithAColon) {
  EventTable e;
  e.ev_start_date = "2024-02-10T00:00:00.000+0800";
  e.set_ev_recurrence(R"({"RRULE":{"FREQ":null,"LUNARFREQ":"YEARLY","BYMONTHDAY":15,"BYMONTH":8}})");
  const std::string stored = R"({"RRULE":{"FREQ":null,"LUNAR:FREQ":"YEARLY","BYMONTHDAY":15,"BYMONTH":8}})";
  EXPECT_EQ(e.ev_recurrence(), stored);
  EXPECT_EQ(e.rule->LUNARFREQ, "YEARLY");
  // Feeding the stored form back must change nothing, so that repeated loading and saving does not
  // alter the key again.
  e.set_ev_recurrence(stored);
  EXPECT_EQ(e.ev_recurrence(), stored);
  EXPECT_FALSE(e.untilDate.has_value());
}

// The day is taken from the text as written and its offset is ignored: midnight at -0500 on March
// 31 stays March 31. Empty or unreadable text falls back to the pinned now.
TEST_F(EventTableTest, StartDateIsLocalMidnightOrNow) {
  EventTable e;
  e.ev_start_date = "2024-03-05T00:00:00.000+0800";
  EXPECT_EQ(e.startDate(), at(2024, 3, 5));
  {
    // Limited to this block so that Shanghai applies again afterwards; in New York the pinned
    // 04:00 UTC would be midnight and the noon checks below would fail.
    const test::ScopedTimeZone newYork("America/New_York");
    EXPECT_EQ(e.startDate(), at(2024, 3, 5));  // the zone of the text plays no part
    e.ev_start_date = "2024-03-31T00:00:00.000-0500";
    EXPECT_EQ(e.startDate(false), at(2024, 3, 31));  // the kept value follows the text
    EXPECT_EQ(e.startDate(), at(2024, 3, 31));
  }
  e.ev_start_date = "";
  EXPECT_EQ(e.startDate(), at(2024, 6, 1, 12));
  e.ev_start_date = "garbage";
  EXPECT_EQ(e.startDate(), at(2024, 6, 1, 12));
}

// Covers the three outcomes: the listed days, Sunday for a text without a known day, and the
// weekday of the start date for an empty BYWEEK. The event is reused, so the result must also
// follow a rule that is set anew.
TEST_F(EventTableTest, SelectWeeks) {
  auto weekly = eventFrom("2024-03-07T00:00:00.000+0800", R"({"RRULE":{"FREQ":"CUSTOMWEEK","BYWEEK":"MO,WE"}})");
  EXPECT_EQ(weekly.selectWeeks(), (std::vector<EWeek>{EWeek::MO, EWeek::WE}));
  weekly.set_ev_recurrence(R"({"RRULE":{"FREQ":"CUSTOMWEEK","BYWEEK":"XX"}})");
  EXPECT_EQ(weekly.selectWeeks(), (std::vector<EWeek>{EWeek::SU}));
  weekly.set_ev_recurrence(R"({"RRULE":{"FREQ":"WEEKLY","BYWEEK":""}})");
  EXPECT_EQ(weekly.selectWeeks(), (std::vector<EWeek>{EWeek::TH}));  // 2024-03-07 is a Thursday
}

// The map carries both spellings of two keys. The underscored one wins when it is filled, so DAILY
// beats WEEKLY; when it is empty, as for the reminder, the plain key is read.
TEST_F(EventTableTest, FromLocalJson) {
  auto map = nlohmann::ordered_json::parse(R"({
    "ev_unique_id": "event-1", "ev_start_date": "2024-03-05T00:00:00.000+0800",
    "_ev_recurrence": "{\"RRULE\":{\"FREQ\":\"DAILY\",\"COUNT\":2}}",
    "ev_recurrence": "{\"RRULE\":{\"FREQ\":\"WEEKLY\",\"COUNT\":2}}",
    "_ev_reminder": "", "ev_reminder": "P-1DT9H30M0S",
    "ev_info": "{\"CMPEDATE\":\"20240305\"}",
    "ev_stime": 1, "ev_mtime": false})");
  auto e = EventTable::fromLocalJson(map);
  EXPECT_EQ(e->rule->FREQ, "DAILY");
  EXPECT_EQ(show(e->untilDate), "2024-03-06 23:59:59");
  ASSERT_TRUE(e->reminder.has_value());
  EXPECT_EQ(e->reminder->h, 9);
  EXPECT_TRUE(e->info.isCompleteDate("2024-03-05"));
  // An ev_stime of 1 acts as a mark and not as a time: it reads as 0 and sets ev_mtime, overriding
  // the false in the map. The value 2 further down is kept and leaves ev_mtime false.
  EXPECT_EQ(e->ev_stime, 0);
  EXPECT_EQ(e->ev_mtime, true);
  EXPECT_EQ(e->ev_id, 0);
  EXPECT_EQ(e->ev_status, 0);
  EXPECT_EQ(e->ev_content, "");

  map["ev_stime"] = 2;
  e = EventTable::fromLocalJson(map);
  EXPECT_EQ(e->ev_stime, 2);
  EXPECT_EQ(e->ev_mtime, false);
}

// The expected time has whole seconds, so the equality also shows that the .123 of the text is
// discarded.
TEST_F(EventTableTest, ModifyTimeAndToString) {
  EventTable e;
  e.ev_mdate = "2024-03-05T08:09:10.123000Z";
  EXPECT_EQ(e.modifyTime(), at(2024, 3, 5, 16, 9, 10));  // 08:09:10 UTC in Shanghai
  e.ev_mdate = "";
  EXPECT_EQ(e.modifyTime(), at(2024, 6, 1, 12));
  e.ev_unique_id = "event-1";
  e.u_id = 3;
  e.u_mid = "m";
  EXPECT_EQ(e.toString(), "ev_unique_id => event-1\nu_id => 3\nu_mid => m");
}

}  // namespace
}  // namespace moravin
