/*
 * Checks the import of system calendar events into the app's own data. A one-off event becomes a
 * line in the text of its day, held by items_, while a repeating event becomes a record of its own
 * in events_ with its rule translated. Both paths find earlier imports by the event's id, so the
 * order of calls matters: the first import saves, an identical one reports unchanged, and a
 * changed one updates what is there. Each kind of event comes in two forms, SysEvent and
 * SysEventIOS, which differ in where the id, the start and the rule are kept. Local days depend on
 * TZ, so the fixture fixes it before any time is computed.
 */
#include "services/calendar/sys_calendar_helper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "data_services_fixture.h"
#include "services/calendar/usermodel/json_fields.h"
#include "services/calendar/usermodel/recurrence.h"
#include "support/full_disk.h"
#include "support/scoped_time_zone.h"
#include "utils/markdown/mark_down.h"

#include <sstream>

namespace moravin::test {
namespace {

// Skipped is the answer for a blank title, unchanged for an import that alters nothing. A failed
// write gives none of the three but an empty result.
constexpr auto kSaved = SysCalendarHelper::Imported::saved;
constexpr auto kUnchanged = SysCalendarHelper::Imported::unchanged;
constexpr auto kSkipped = SysCalendarHelper::Imported::skipped;

// Read in the zone TZ names at the time of the call, so the zone must be in place first.
std::int64_t localMillis(int y, int m, int d, int h = 0, int mi = 0) {
  return DateTime::local(y, m, d, h, mi).millisecondsSinceEpoch();
}

// The absence of a rule is written as the text "null", not as an empty string.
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
  // Built anew for each call, so changes a test has just made to account_ or context_ take effect.
  [[nodiscard]] SysCalendarHelper::Target target() { return {*items_, *events_, account_, context_, clock_}; }
  // Gives an empty text for a day without content. The item itself is not checked, so
  // getItemByDate has to return one.
  [[nodiscard]] std::string dayText(const std::string& date) {
    return items_->getItemByDate(date)->it_content.value_or("");
  }

  // As a member it is set before SetUp and the test body run, and restored after TearDown.
  ScopedTimeZone zone_{"Asia/Shanghai"};
};

TEST_F(SysCalendarHelperTest, OneOffEventsKeepOneLineEachAndRetitleOnlyTheirOwn) {
  context_.completeSort = false;
  const std::int64_t start = localMillis(2024, 3, 21, 9, 30);
  auto item = items_->getItemByDate("2024-03-21");
  // The day starts with text the import must keep: plain lines and a line with another event's id.
  // Only the empty line may go.
  item->it_content = "first plain\n[aid:other]Theirs\n\nlast plain";
  item->it_mtime = false;
  items_->updateAndSaveItem(item);

  EXPECT_EQ(SysCalendarHelper::insertNoRepeatEvent(oneOff("h1", "  Standup  ", start), target()), kSaved);
  const std::string once = dayText("2024-03-21");
  // The first title had blanks around it and this one has none; both must trim to the same text,
  // or each import would count as a change.
  EXPECT_EQ(SysCalendarHelper::insertNoRepeatEvent(oneOff("h1", "Standup", start), target()), kUnchanged);
  EXPECT_EQ(dayText("2024-03-21"), once) << "the same event again changes nothing";

  // The same id with a new title replaces its line instead of adding a second one. The two
  // characters \r\n become a single blank.
  EXPECT_EQ(SysCalendarHelper::insertNoRepeatEvent(oneOff("h1", "Standup\r\nin room 4", start), target()), kSaved);
  // Stored lines carry ids as markup, so they are parsed before their visible text is compared.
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
  // Blanks and a tab trim to nothing, and a skipped event must not leave an empty day record
  // behind, hence the null check on the day's id.
  EXPECT_EQ(SysCalendarHelper::insertNoRepeatEvent(oneOff("h2", " \t ", start), target()), kSkipped);
  EXPECT_EQ(items_->getItemByUniqueId("zqcal_mdays_20240402"), nullptr);

  SysEventIOS e;
  e.eventIdentifier = "E-7";
  e.title = "Dentist";
  e.startDate = start;
  // One minute before midnight still belongs to 2 April. The new day gets the current account's
  // number.
  EXPECT_EQ(SysCalendarHelper::insertNoRepeatEventIOS(e, target()), kSaved);
  auto item = items_->getItemByUniqueId("zqcal_mdays_20240402");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->u_id, 3);
  EXPECT_EQ(item->it_mtime, true);
  MarkDown line;
  line.parse(item->it_content.value_or(""));
  // The identifier form keeps its id in iid and the other form in aid, so a line must carry just
  // the one it was imported with.
  EXPECT_EQ(line.iid, "E-7");
  EXPECT_FALSE(line.aid.has_value());
}

// identifier selects the SysEventIOS path, and until is used on that path alone, where the end can
// come as a separate time. want is compared field by field.
struct RuleCase {
  const char* name;
  std::string rule;
  bool identifier = false;
  std::int64_t until = 0;
  RRULE want;
};

// An empty freq stands for a rule whose FREQ was not understood; its other parts may still be set.
RRULE rrule(std::optional<std::string> freq) {
  RRULE r;
  r.FREQ = std::move(freq);
  return r;
}

// Plain kinds cover an interval of one. A larger INTERVAL turns them into CUSTOM kinds with the
// interval in CUSTOMCOUNT, and so do several weekdays, even at interval one: MO stays WEEKLY,
// while MO,WE,FR becomes CUSTOMWEEK with 1.
TEST_F(SysCalendarHelperTest, RuleTable) {
  // Start: Thursday 2024-03-21 09:30.
  auto with = [](RRULE r, auto&& edit) {
    edit(r);
    return r;
  };
  // An UNTIL without a time runs to the end of its day, so 20240401 becomes 20240401T235959. In
  // the identifier form the separate until wins over the one in the rule text: 2024-05-09 01:00
  // gives 20240509T235959, not 2099.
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
  // The start supplies month and day for yearly rules, so BYMONTH=7;BYMONTHDAY=4 still ends up as
  // 21 March.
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
    // Reading the text back compares the rule's values and not the layout of the JSON, and shows
    // that the stored form can be parsed.
    const auto recurrence = Recurrence::fromJson(*JsonFields::parse(*text));
    ASSERT_TRUE(recurrence && recurrence->rule);
    EXPECT_EQ(*recurrence->rule, c.want) << *text;
  }
  std::string error;
  // An unknown FREQ still gives a text, but a COUNT that is not a number fails the whole rule: the
  // result is empty and the reason goes to error.
  EXPECT_FALSE(SysCalendarHelper::makeRecurrence(repeating("x", "t", start, "FREQ=DAILY;COUNT=two"), &error));
  EXPECT_EQ(error, "COUNT is not a number");
}

TEST_F(SysCalendarHelperTest, RepeatingEventsAreFoundAgainByTheirId) {
  const std::int64_t start = localMillis(2024, 3, 21, 9, 30);
  // The id contains a colon and a closing bracket, characters that also appear in the [aid:...]
  // markup, so a lookup that cut the id at either would miss it.
  const SysEvent weekly = repeating("r:1]", "Gym", start, "FREQ=WEEKLY;BYDAY=TH");
  EXPECT_EQ(SysCalendarHelper::saveSysCalendar(weekly, target()), kSaved);
  auto event = events_->getSysDataByHash("r:1]");
  ASSERT_NE(event, nullptr);
  // The record stores the id with its kind in front, while getSysDataByHash takes the bare id.
  EXPECT_EQ(event->info.SYSHASH, "aid:r:1]");
  EXPECT_EQ(event->ev_type, 1);
  EXPECT_EQ(event->rule->FREQ, "WEEKLY");
  EXPECT_EQ(events_->getAllEvents().size(), 1u);

  EXPECT_EQ(SysCalendarHelper::saveSysCalendar(weekly, target()), kUnchanged);
  // Deleting sets ev_status to 2, visible through the pointer still held here. The import compares
  // against this deleted record, so an identical event does not bring it back.
  events_->deleteEvent(event);
  EXPECT_EQ(SysCalendarHelper::saveSysCalendar(weekly, target()), kUnchanged) << "unchanged: stays deleted";
  EXPECT_EQ(event->ev_status, 2);

  // Moving Thursday to Friday changes both start and rule. The existing record is updated and its
  // status returns to 1, so there is still one record at the end.
  const SysEvent moved = repeating("r:1]", "Gym", localMillis(2024, 3, 22, 9, 30), "FREQ=WEEKLY;BYDAY=FR");
  EXPECT_EQ(SysCalendarHelper::saveSysCalendar(moved, target()), kSaved);
  event = events_->getSysDataByHash("r:1]");
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->ev_status, 1) << "changed there: back here";
  EXPECT_EQ(event->rule->BYWEEK, "FR");
  // The stored start is the local midnight of the day; the 09:30 is not part of it.
  EXPECT_TRUE(event->ev_start_date->starts_with("2024-03-22T00:00:00.000"));
  EXPECT_EQ(events_->getAllEvents(true).size(), 1u);
}

// An import that cannot be written leaves the stored day and event as they were, also the
// objects the lists hand out, so importing the same change again saves it instead of
// finding it "unchanged".
TEST_F(SysCalendarHelperTest, AnImportThatCannotBeWrittenChangesNothingStored) {
  const std::int64_t start = localMillis(2024, 3, 21, 9, 30);
  ASSERT_EQ(SysCalendarHelper::insertNoRepeatEvent(oneOff("o1", "Standup", start), target()), kSaved);
  ASSERT_EQ(SysCalendarHelper::saveSysCalendar(repeating("r1", "Gym", start, "FREQ=DAILY"), target()), kSaved);
  // These objects are held across the failed import on purpose: a change made to them before the
  // write would show up here even if the stored data stayed intact.
  const auto day = items_->getItemByDate("2024-03-21");
  const auto event = events_->getSysDataByHash("r1");
  ASSERT_NE(event, nullptr);
  const std::string dayBefore = day->it_content.value_or("");

  const SysEvent renamedDay = oneOff("o1", "Retro", start);
  const SysEvent renamedEvent = repeating("r1", "Swim", start, "FREQ=DAILY");
  {
    // Writes fail only inside this block. It has to close before the imports below, which must
    // succeed.
    test::FullDisk full;
    std::string error;
    EXPECT_FALSE(SysCalendarHelper::insertNoRepeatEvent(renamedDay, target(), &error));
    EXPECT_FALSE(SysCalendarHelper::saveSysCalendar(renamedEvent, target(), &error));
  }
  // Both the held object and a fresh lookup are checked, since either could carry the new title.
  EXPECT_EQ(day->it_content, dayBefore);
  EXPECT_EQ(dayText("2024-03-21"), dayBefore);
  EXPECT_EQ(event->ev_content, "Gym");
  EXPECT_EQ(events_->getSysDataByHash("r1")->ev_content, "Gym");

  EXPECT_EQ(SysCalendarHelper::insertNoRepeatEvent(renamedDay, target()), kSaved);
  EXPECT_EQ(SysCalendarHelper::saveSysCalendar(renamedEvent, target()), kSaved);
  // Reopening and loading both services again shows that the second attempt reached storage and
  // not just memory.
  reopen();
  items_->initCalendarDataService();
  events_->initCalendarEventService();
  EXPECT_NE(dayText("2024-03-21").find("Retro"), std::string::npos);
  ASSERT_NE(events_->getSysDataByHash("r1"), nullptr);
  EXPECT_EQ(events_->getSysDataByHash("r1")->ev_content, "Swim");
}

TEST_F(SysCalendarHelperTest, AnEventWithAnAlarmRemindsAtItsStartTime) {
  SysEvent e = repeating("a1", "Pills", localMillis(2024, 3, 21, 9, 30), "FREQ=DAILY");
  e.hasAlarm = 1;
  // The reminder is a duration from the start of the event's day: 0 days, 9 hours and 30 minutes
  // lead to 09:30.
  EXPECT_EQ(SysCalendarHelper::makeReminder(e), "P0DT9H30M0S");
  EXPECT_EQ(SysCalendarHelper::saveSysCalendar(e, target()), kSaved);
  auto event = events_->getSysDataByHash("a1");
  ASSERT_NE(event, nullptr);
  // An event with a reminder has type 2, where the one without an alarm above has type 1.
  EXPECT_EQ(event->ev_type, 2);
  EXPECT_EQ(event->ev_reminder(), "P0DT9H30M0S");
  // The reminder is scheduled under the event's own unique id, not under the id from the system
  // calendar.
  EXPECT_EQ(reminders_.scheduled.count(*event->ev_unique_id), 1u);
  EXPECT_EQ(SysCalendarHelper::saveSysCalendar(e, target()), kUnchanged);
}

// The instant of a wall time in a zone `offsetHours` east of UTC.
std::int64_t zonedMillis(int y, unsigned m, unsigned d, int h, int offsetHours) {
  using namespace std::chrono;
  const sys_days midnight{year{y} / month{m} / day{d}};
  // Works without TZ by taking the offset off the hour, which may leave the day. 20:00 at -5 gives
  // 25 hours, so 01:00 UTC on the next day; 07:00 at 9 gives -2, so 22:00 UTC on the day before.
  return duration_cast<milliseconds>(midnight.time_since_epoch() + hours(h - offsetHours)).count();
}

// A rule's weekdays and month day are those of the event's own zone; here they are moved
// with the start to the local days they fall on.
TEST_F(SysCalendarHelperTest, RuleDaysMoveWithTheStartIntoTheLocalZone) {
  // Replaces the fixture's Shanghai for this test. It is destroyed first, so it puts Shanghai back
  // before the fixture restores the outer zone.
  ScopedTimeZone berlin("Europe/Berlin");
  struct Case {
    const char* name;
    const char* zone;
    std::int64_t start;
    const char* rule;
    RRULE want;
    const char* startDay;  // the local day of the start, which the stored event begins on
  };
  // Two letters are a single weekday and give WEEKLY; a longer list gives CUSTOMWEEK, which needs
  // a CUSTOMCOUNT of 1.
  auto weekly = [](const char* days) {
    RRULE r = rrule(std::string(days).size() == 2 ? "WEEKLY" : "CUSTOMWEEK");
    r.BYWEEK = days;
    if (!r.FREQ || *r.FREQ == "CUSTOMWEEK") r.CUSTOMCOUNT = 1;
    return r;
  };
  auto monthly = [](std::int64_t day) {
    RRULE r = rrule("MONTHLY");
    r.BYMONTHDAY = day;
    return r;
  };
  // The shift is the difference between the start's local day and its day in the event's zone, and
  // every weekday of the rule moves by it: MO,SA one day later is TU,SU. A month day moves
  // likewise, 15 to 16, but 31 would give 32, so the start's local day, 1 February, is used. An
  // unknown zone shifts nothing in the rule, while the stored start is still the local day, 3
  // March.
  const Case cases[] = {
      // Monday 2026-03-02 20:00 in New York is Tuesday 02:00 in Berlin.
      {"weekly, a day later here", "America/New_York", zonedMillis(2026, 3, 2, 20, -5), "FREQ=WEEKLY;BYDAY=MO",
       weekly("TU"), "2026-03-03"},
      {"several weekdays, across the week's end", "America/New_York", zonedMillis(2026, 3, 2, 20, -5),
       "FREQ=WEEKLY;BYDAY=MO,SA", weekly("TU,SU"), "2026-03-03"},
      // Monday 07:00 in Tokyo is Sunday 23:00 in Berlin.
      {"weekly, a day earlier here", "Asia/Tokyo", zonedMillis(2026, 3, 2, 7, 9), "FREQ=WEEKLY;BYDAY=MO",
       weekly("SU"), "2026-03-01"},
      {"monthly on the 15th", "America/New_York", zonedMillis(2026, 1, 15, 20, -5), "FREQ=MONTHLY;BYMONTHDAY=15",
       monthly(16), "2026-01-16"},
      {"monthly on the 31st: no 32nd, the start's day", "America/New_York", zonedMillis(2026, 1, 31, 20, -5),
       "FREQ=MONTHLY;BYMONTHDAY=31", monthly(1), "2026-02-01"},
      {"same day in both zones", "America/New_York", zonedMillis(2026, 3, 2, 12, -5), "FREQ=WEEKLY;BYDAY=MO",
       weekly("MO"), "2026-03-02"},
      {"the local zone itself", "Europe/Berlin", zonedMillis(2026, 3, 2, 20, 1), "FREQ=WEEKLY;BYDAY=MO",
       weekly("MO"), "2026-03-02"},
      {"an unknown zone: the days as they are", "Nowhere/Atlantis", zonedMillis(2026, 3, 2, 20, -5),
       "FREQ=WEEKLY;BYDAY=MO", weekly("MO"), "2026-03-03"},
  };
  for (const Case& c : cases) {
    // Both forms must give the same rule for the same start and zone.
    for (const bool identifier : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (identifier ? " (identifier form)" : ""));
      std::optional<std::string> text;
      if (identifier) {
        SysEventIOS e;
        e.startDate = c.start;
        e.startTimeZone = c.zone;
        e.recurrence = c.rule;
        text = SysCalendarHelper::makeRecurrenceIOS(e);
      } else {
        SysEvent e = repeating("z", "t", c.start, c.rule);
        e.eventTimeZone = c.zone;
        text = SysCalendarHelper::makeRecurrence(e);
      }
      ASSERT_TRUE(text.has_value());
      const auto recurrence = Recurrence::fromJson(*JsonFields::parse(*text));
      ASSERT_TRUE(recurrence && recurrence->rule);
      EXPECT_EQ(*recurrence->rule, c.want) << *text;
    }
    // The case name makes the id unique, so every case saves a new event instead of updating the
    // previous one.
    SysEvent e = repeating(std::string("z-") + c.name, "Call", c.start, c.rule);
    e.eventTimeZone = c.zone;
    ASSERT_EQ(SysCalendarHelper::saveSysCalendar(e, target()), kSaved);
    const auto stored = events_->getSysDataByHash(std::string("z-") + c.name);
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->ev_start_date->starts_with(c.startDay)) << *stored->ev_start_date;
  }
}

// A title from the desktop is text, never line markup: it shows as it was written, with
// no colour, tick or foreign id; a repeating event without a title is left out.
TEST_F(SysCalendarHelperTest, TitlesAreQuotedAndUntitledRepeatingEventsLeftOut) {
  context_.completeSort = false;
  const std::string title = "<font color=\"#FF0000\">[+]fake</font> [aid:zzz]";
  // Takes out U+2060, the invisible word joiner that quoting puts into a title to break up its
  // markup. It is three bytes long in UTF-8, hence the 3 in erase.
  const auto visible = [](std::string text) {
    for (std::size_t at = text.find("\u2060"); at != std::string::npos; at = text.find("\u2060")) text.erase(at, 3);
    return text;
  };
  const std::int64_t start = localMillis(2024, 3, 21, 9, 30);
  ASSERT_EQ(SysCalendarHelper::insertNoRepeatEvent(oneOff("h1", title, start), target()), kSaved);
  // The day holds this one line, so its whole text can be parsed as a line. Font tag, tick and
  // foreign id must all come back as text, and the only real id is the event's own.
  MarkDown line;
  line.parse(dayText("2024-03-21"));
  EXPECT_EQ(visible(line.text), title);
  EXPECT_FALSE(line.completed);
  EXPECT_EQ(line.color, std::nullopt);
  EXPECT_EQ(line.aid, "h1");
  // The stored title is in quoted form, so the comparison must allow for the quoting; otherwise
  // every import would count as a change.
  EXPECT_EQ(SysCalendarHelper::insertNoRepeatEvent(oneOff("h1", title, start), target()), kUnchanged);

  ASSERT_EQ(SysCalendarHelper::saveSysCalendar(repeating("r1", title, start, "FREQ=DAILY"), target()), kSaved);
  const auto event = events_->getSysDataByHash("r1");
  ASSERT_NE(event, nullptr);
  MarkDown content;
  content.parse(event->ev_content.value_or(""));
  EXPECT_EQ(visible(content.text), title);
  EXPECT_FALSE(content.completed);
  EXPECT_EQ(content.color, std::nullopt);
  // Unlike a day's line, the content carries no id at all, since a repeating event keeps its id in
  // info.SYSHASH.
  EXPECT_EQ(content.aid, std::nullopt);
  EXPECT_EQ(SysCalendarHelper::saveSysCalendar(repeating("r1", title, start, "FREQ=DAILY"), target()), kUnchanged);

  const std::size_t before = events_->getAllEvents(true).size();
  // A missing title and one made of white space are treated alike: both are skipped, and no record
  // is left under the id.
  for (const std::optional<std::string>& blank : {std::optional<std::string>(), std::optional<std::string>(" \n ")}) {
    SysEvent untitled = repeating("r2", "", start, "FREQ=WEEKLY;BYDAY=TH");
    untitled.title = blank;
    EXPECT_EQ(SysCalendarHelper::saveSysCalendar(untitled, target()), kSkipped);
  }
  EXPECT_EQ(events_->getSysDataByHash("r2"), nullptr);
  EXPECT_EQ(events_->getAllEvents(true).size(), before);
}

}  // namespace
}  // namespace moravin::test
