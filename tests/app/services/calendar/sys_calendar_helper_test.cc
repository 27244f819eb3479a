#include "services/calendar/sys_calendar_helper.h"

#include <gtest/gtest.h>

#include <string>

#include "data_services_fixture.h"
#include "services/calendar/usermodel/json_fields.h"
#include "services/calendar/usermodel/recurrence.h"
#include "support/scoped_time_zone.h"
#include "utils/markdown/mark_down.h"

#include <sstream>

namespace moravin::test {
namespace {

std::int64_t localMillis(int y, int m, int d, int h = 0, int mi = 0) {
  return DateTime::local(y, m, d, h, mi).millisecondsSinceEpoch();
}

SysEvent oneOff(const std::string& id, const std::string& title, std::int64_t start) {
  SysEvent e;
  e.hashCode = id;
  e.title = title;
  e.start = start;
  e.rRule = "null";
  return e;
}

SysEvent repeating(const std::string& id, const std::string& title, std::int64_t start, const std::string& rule) {
  SysEvent e = oneOff(id, title, start);
  e.rRule = rule;
  return e;
}

class SysCalendarHelperTest : public DataServicesTest {
 protected:
  [[nodiscard]] SysCalendarHelper::Target target() { return {*items_, *events_, account_, context_, clock_}; }
  [[nodiscard]] std::string dayText(const std::string& date) {
    return items_->getItemByDate(date)->it_content.value_or("");
  }

  ScopedTimeZone zone_{"Asia/Shanghai"};
};

TEST_F(SysCalendarHelperTest, OneOffEventsKeepOneLineEachAndRetitleOnlyTheirOwn) {
  context_.completeSort = false;
  const std::int64_t start = localMillis(2024, 3, 21, 9, 30);
  auto item = items_->getItemByDate("2024-03-21");
  item->it_content = "first plain\n[aid:other]Theirs\n\nlast plain";
  item->it_mtime = false;
  items_->updateAndSaveItem(item);

  EXPECT_EQ(SysCalendarHelper::insertNoRepeatEvent(oneOff("h1", "  Standup  ", start), target()), true);
  const std::string once = dayText("2024-03-21");
  EXPECT_EQ(SysCalendarHelper::insertNoRepeatEvent(oneOff("h1", "Standup", start), target()), false);
  EXPECT_EQ(dayText("2024-03-21"), once) << "the same event again changes nothing";

  EXPECT_EQ(SysCalendarHelper::insertNoRepeatEvent(oneOff("h1", "Standup\r\nin room 4", start), target()), true);
  std::vector<MarkDown> lines;
  std::istringstream in(dayText("2024-03-21"));
  for (std::string line; std::getline(in, line);) {
    lines.emplace_back();
    lines.back().parse(line);
  }
  ASSERT_EQ(lines.size(), 4u) << "the empty line is dropped, one line for the event";
  EXPECT_EQ(lines[0].text, "first plain");
  EXPECT_EQ(lines[1].text, "Theirs");
  EXPECT_EQ(lines[1].aid, "other");
  EXPECT_EQ(lines[2].text, "last plain");
  EXPECT_EQ(lines[3].text, "Standup in room 4") << "line breaks of a title become blanks";
  EXPECT_EQ(lines[3].aid, "h1");
  for (const MarkDown& line : lines) EXPECT_TRUE(line.id.has_value()) << "every line is written with an id";
}

TEST_F(SysCalendarHelperTest, OneOffOnANewDayOrWithABlankTitle) {
  account_.current = 3;
  const std::int64_t start = localMillis(2024, 4, 2, 23, 59);
  EXPECT_EQ(SysCalendarHelper::insertNoRepeatEvent(oneOff("h2", " \t ", start), target()), false);
  EXPECT_EQ(items_->getItemByUniqueId("zqcal_mdays_20240402"), nullptr);

  SysEventIOS e;
  e.eventIdentifier = "E-7";
  e.title = "Dentist";
  e.startDate = start;
  EXPECT_EQ(SysCalendarHelper::insertNoRepeatEventIOS(e, target()), true);
  auto item = items_->getItemByUniqueId("zqcal_mdays_20240402");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->u_id, 3);
  EXPECT_EQ(item->it_mtime, true);
  MarkDown line;
  line.parse(item->it_content.value_or(""));
  EXPECT_EQ(line.iid, "E-7");
  EXPECT_FALSE(line.aid.has_value());
}

struct RuleCase {
  const char* name;
  std::string rule;
  bool identifier = false;
  std::int64_t until = 0;
  RRULE want;
};

RRULE rrule(std::optional<std::string> freq) {
  RRULE r;
  r.FREQ = std::move(freq);
  return r;
}

TEST_F(SysCalendarHelperTest, RuleTable) {
  // Start: Thursday 2024-03-21 09:30.
  auto with = [](RRULE r, auto&& edit) {
    edit(r);
    return r;
  };
  const RuleCase cases[] = {
      {"no rule", "null", false, 0, with(rrule("DAILY"), [](RRULE& r) { r.COUNT = 1; })},
      {"daily", "FREQ=DAILY", false, 0, rrule("DAILY")},
      {"every 3 days", "FREQ=DAILY;INTERVAL=3", false, 0, with(rrule("CUSTOMDAY"), [](RRULE& r) { r.CUSTOMCOUNT = 3; })},
      {"weekly MO", "FREQ=WEEKLY;BYDAY=MO", false, 0, with(rrule("WEEKLY"), [](RRULE& r) { r.BYWEEK = "MO"; })},
      {"weekly MO,WE,FR", "FREQ=WEEKLY;BYDAY=MO,WE,FR", false, 0,
       with(rrule("CUSTOMWEEK"), [](RRULE& r) { r.BYWEEK = "MO,WE,FR"; r.CUSTOMCOUNT = 1; })},
      {"fortnightly MO", "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO", false, 0,
       with(rrule("CUSTOMWEEK"), [](RRULE& r) { r.BYWEEK = "MO"; r.CUSTOMCOUNT = 2; })},
      {"monthly by day", "FREQ=MONTHLY;BYMONTHDAY=15;COUNT=4", false, 0,
       with(rrule("MONTHLY"), [](RRULE& r) { r.BYMONTHDAY = 15; r.COUNT = 4; })},
      {"monthly BYDAY only", "FREQ=MONTHLY;BYDAY=2TU", false, 0, rrule("MONTHLY")},
      {"every 2 months", "FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=1", false, 0,
       with(rrule("CUSTOMMONTH"), [](RRULE& r) { r.BYMONTHDAY = 1; r.CUSTOMCOUNT = 2; })},
      {"yearly takes the start's day", "FREQ=YEARLY;BYMONTH=7;BYMONTHDAY=4", false, 0,
       with(rrule("YEARLY"), [](RRULE& r) { r.BYMONTH = 3; r.BYMONTHDAY = 21; })},
      {"unknown FREQ", "FREQ=HOURLY", false, 0, rrule(std::nullopt)},
      {"RRULE: prefix loses FREQ", "RRULE:FREQ=DAILY;COUNT=2", false, 0,
       with(rrule(std::nullopt), [](RRULE& r) { r.COUNT = 2; })},
      {"RRULE: prefix, identifier form", "RRULE:FREQ=DAILY;COUNT=2", true, 0,
       with(rrule("DAILY"), [](RRULE& r) { r.COUNT = 2; })},
      {"UNTIL with time", "FREQ=DAILY;UNTIL=20240401T100000", false, 0,
       with(rrule("DAILY"), [](RRULE& r) { r.UNTIL = "20240401T100000"; })},
      {"UNTIL only a date", "FREQ=DAILY;UNTIL=20240401", false, 0,
       with(rrule("DAILY"), [](RRULE& r) { r.UNTIL = "20240401T235959"; })},
      {"identifier until", "FREQ=WEEKLY;BYDAY=TH;UNTIL=20990101", true, localMillis(2024, 5, 9, 1, 0),
       with(rrule("WEEKLY"), [](RRULE& r) { r.BYWEEK = "TH"; r.UNTIL = "20240509T235959"; })},
  };
  const std::int64_t start = localMillis(2024, 3, 21, 9, 30);
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::string> text;
    if (c.identifier) {
      SysEventIOS e;
      e.startDate = start;
      e.recurrence = c.rule;
      e.until = c.until;
      text = SysCalendarHelper::makeRecurrenceIOS(e);
    } else {
      text = SysCalendarHelper::makeRecurrence(repeating("x", "t", start, c.rule));
    }
    ASSERT_TRUE(text.has_value());
    const auto recurrence = Recurrence::fromJson(*JsonFields::parse(*text));
    ASSERT_TRUE(recurrence && recurrence->rule);
    EXPECT_EQ(*recurrence->rule, c.want) << *text;
  }
  std::string error;
  EXPECT_FALSE(SysCalendarHelper::makeRecurrence(repeating("x", "t", start, "FREQ=DAILY;COUNT=two"), &error));
  EXPECT_EQ(error, "COUNT is not a number");
}

TEST_F(SysCalendarHelperTest, RepeatingEventsAreFoundAgainByTheirId) {
  const std::int64_t start = localMillis(2024, 3, 21, 9, 30);
  const SysEvent weekly = repeating("r:1]", "Gym", start, "FREQ=WEEKLY;BYDAY=TH");
  EXPECT_EQ(SysCalendarHelper::saveSysCalendar(weekly, target()), true);
  auto event = events_->getSysDataByHash("r:1]");
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->info.SYSHASH, "aid:r:1]");
  EXPECT_EQ(event->ev_type, 1);
  EXPECT_EQ(event->rule->FREQ, "WEEKLY");
  EXPECT_EQ(events_->getAllEvents().size(), 1u);

  EXPECT_EQ(SysCalendarHelper::saveSysCalendar(weekly, target()), false);
  events_->deleteEvent(event);
  EXPECT_EQ(SysCalendarHelper::saveSysCalendar(weekly, target()), false) << "unchanged: stays deleted";
  EXPECT_EQ(event->ev_status, 2);

  const SysEvent moved = repeating("r:1]", "Gym", localMillis(2024, 3, 22, 9, 30), "FREQ=WEEKLY;BYDAY=FR");
  EXPECT_EQ(SysCalendarHelper::saveSysCalendar(moved, target()), true);
  EXPECT_EQ(event->ev_status, 1) << "changed there: back here";
  EXPECT_EQ(event->rule->BYWEEK, "FR");
  EXPECT_TRUE(event->ev_start_date->starts_with("2024-03-22T00:00:00.000"));
  EXPECT_EQ(events_->getAllEvents(true).size(), 1u);
}

TEST_F(SysCalendarHelperTest, AnEventWithAnAlarmRemindsAtItsStartTime) {
  SysEvent e = repeating("a1", "Pills", localMillis(2024, 3, 21, 9, 30), "FREQ=DAILY");
  e.hasAlarm = 1;
  EXPECT_EQ(SysCalendarHelper::makeReminder(e), "P0DT9H30M0S");
  EXPECT_EQ(SysCalendarHelper::saveSysCalendar(e, target()), true);
  auto event = events_->getSysDataByHash("a1");
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->ev_type, 2);
  EXPECT_EQ(event->ev_reminder(), "P0DT9H30M0S");
  EXPECT_EQ(reminders_.scheduled.count(*event->ev_unique_id), 1u);
  EXPECT_EQ(SysCalendarHelper::saveSysCalendar(e, target()), false);
}

}  // namespace
}  // namespace moravin::test
