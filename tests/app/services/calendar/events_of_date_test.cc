/*
 * Saves events with many kinds of recurrence rule and checks which of them show on a date, and in
 * what order. The earlier tests ask the service itself, which follows the fixture's current
 * account and settings, so a test can change those between two queries. The later ones put the
 * same question by other routes (the static query over map and index, a detached copy, snapshots,
 * date windows) and hold the answers against each other. Records are saved before an index,
 * snapshot or window is taken from the service, and threads are joined before their results are
 * read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "data_services_fixture.h"
#include "services/calendar/calendar_list_helper.h"
#include "services/calendar/event_date_window.h"
#include "services/calendar/record_stamp.h"

namespace moravin::test {
namespace {

using namespace std::chrono;

// A date to ask about and whether the event under test must be among that date's events.
struct Day {
  std::chrono::year_month_day date;
  bool shows;
};

// Both helpers query the service afresh on each call and cache nothing, so a change to account_ or
// context_ between two calls takes effect on the second one.
class EventsOfDateTest : public DataServicesTest {
 protected:
  // Keeps the order the service returned, so comparing with a whole vector checks order and
  // absence too: an event with empty text that slipped through would appear as an extra "".
  std::vector<std::string> contentsOn(year_month_day date) {
    std::vector<std::string> contents;
    for (const auto& e : events_->getEventsByDate(date)) contents.push_back(e->ev_content.value_or(""));
    return contents;
  }
  // Searches the date's whole list for one id, so events saved by earlier rows of a table can stay
  // in the service without disturbing the answer.
  bool showsOn(const std::string& id, year_month_day date) {
    for (const auto& e : events_->getEventsByDate(date)) {
      if (e->ev_unique_id == id) return true;
    }
    return false;
  }
};

// One rule per row, with the dates it must and must not show on.
TEST_F(EventsOfDateTest, RulesShowOnTheirOccurrenceDatesOnly) {
  struct Case {
    const char* name;
    const char* start;
    const char* rule;
    // Holds dates that must not show as well as dates that must; the useful ones lie next to an
    // occurrence, before the start or just past the end.
    std::vector<Day> days;
  };
  // Some rows worked out. Every third day from 1 March gives 1, 4 and 7 March; 27 February is also
  // three days away but lies before the start. For every second week the week containing the start
  // counts as the first: from Wednesday 6 March the next one is that of the 18th, and from
  // Thursday 21 March the MO and WE of that week are already past, the week of the 25th is
  // skipped, and 1 April is the first date shown. The review days fall 0, 1, 2, 4, 7, 15, 30 and
  // 45 days after the start.
  const Case cases[] = {
      {"one-off shows on its start date only", "2024-03-05", R"({"FREQ":"DAILY","COUNT":1})",
       {{ymd(2024, 3, 4), false}, {ymd(2024, 3, 5), true}, {ymd(2024, 3, 6), false}}},
      {"an end at 23:59:59 of the day still shows that day", "2024-03-01",
       R"({"FREQ":"DAILY","UNTIL":"20240310T235959"})",
       {{ymd(2024, 3, 10), true}, {ymd(2024, 3, 11), false}}},
      {"monthly on the 31st skips shorter months", "2024-01-31", R"({"FREQ":"MONTHLY","BYMONTHDAY":31})",
       {{ymd(2024, 1, 31), true}, {ymd(2024, 2, 29), false}, {ymd(2024, 3, 31), true}, {ymd(2024, 4, 30), false}}},
      {"yearly on 29 February in leap years only", "2024-02-29", R"({"FREQ":"YEARLY","BYMONTH":2,"BYMONTHDAY":29})",
       {{ymd(2024, 2, 29), true}, {ymd(2025, 2, 28), false}, {ymd(2025, 3, 1), false}, {ymd(2028, 2, 29), true}}},
      {"quarterly from 15 April, never before its start", "2024-04-15",
       R"({"FREQ":"SEASONLY","BYMONTH":4,"BYMONTHDAY":15})",
       {{ymd(2024, 1, 15), false}, {ymd(2024, 4, 15), true}, {ymd(2024, 7, 15), true}, {ymd(2024, 10, 15), true},
        {ymd(2025, 1, 15), true}, {ymd(2024, 5, 15), false}}},
      {"every third day from 1 March", "2024-03-01", R"({"FREQ":"CUSTOMDAY","CUSTOMCOUNT":3})",
       {{ymd(2024, 3, 1), true}, {ymd(2024, 3, 2), false}, {ymd(2024, 3, 3), false}, {ymd(2024, 3, 4), true},
        {ymd(2024, 3, 7), true}, {ymd(2024, 2, 27), false}}},
      {"every second week on MO, WE, FR from Wednesday 6 March", "2024-03-06",
       R"({"FREQ":"CUSTOMWEEK","CUSTOMCOUNT":2,"BYWEEK":"MO,WE,FR"})",
       {{ymd(2024, 3, 4), false}, {ymd(2024, 3, 6), true}, {ymd(2024, 3, 7), false}, {ymd(2024, 3, 8), true},
        {ymd(2024, 3, 11), false}, {ymd(2024, 3, 13), false}, {ymd(2024, 3, 15), false}, {ymd(2024, 3, 18), true},
        {ymd(2024, 3, 20), true}, {ymd(2024, 3, 22), true}}},
      {"review days from 1 March", "2024-03-01", R"({"FREQ":"EBBINGHAUS"})",
       {{ymd(2024, 3, 1), true}, {ymd(2024, 3, 2), true}, {ymd(2024, 3, 3), true}, {ymd(2024, 3, 4), false},
        {ymd(2024, 3, 5), true}, {ymd(2024, 3, 8), true}, {ymd(2024, 3, 16), true}, {ymd(2024, 3, 17), false},
        {ymd(2024, 3, 30), false}, {ymd(2024, 3, 31), true}, {ymd(2024, 4, 15), true}, {ymd(2024, 2, 29), false}}},
      {"lunar 4-5 in the regular and the leap fourth month of 2020", "2020-01-01",
       R"({"LUNARFREQ":"YEARLY","BYMONTH":4,"BYMONTHDAY":5})",
       {{ymd(2020, 4, 27), true}, {ymd(2020, 5, 27), true}, {ymd(2020, 5, 26), false}, {ymd(2021, 5, 16), true}}},
      {"a date-only end still shows that day", "2024-03-01", R"({"FREQ":"DAILY","UNTIL":"20240310"})",
       {{ymd(2024, 3, 1), true}, {ymd(2024, 3, 10), true}, {ymd(2024, 3, 11), false}}},
      {"an unreadable end alone leaves the series endless", "2024-03-01",
       R"({"FREQ":"DAILY","UNTIL":"2024ab10"})", {{ymd(2024, 3, 1), true}, {ymd(2030, 3, 11), true}}},
      {"two month ends from a month's end", "2024-01-31", R"({"FREQ":"MONTHLASTDAYLY","COUNT":2})",
       {{ymd(2024, 1, 31), true}, {ymd(2024, 2, 29), true}, {ymd(2024, 3, 31), false}}},
      {"two month ends from mid-month", "2024-01-10", R"({"FREQ":"MONTHLASTDAYLY","COUNT":2})",
       {{ymd(2024, 1, 31), true}, {ymd(2024, 2, 29), true}, {ymd(2024, 3, 31), false}}},
      {"every second week on MO, WE from a Thursday", "2024-03-21",
       R"({"FREQ":"CUSTOMWEEK","CUSTOMCOUNT":2,"BYWEEK":"MO,WE"})",
       {{ymd(2024, 3, 21), false}, {ymd(2024, 3, 25), false}, {ymd(2024, 3, 27), false}, {ymd(2024, 4, 1), true},
        {ymd(2024, 4, 3), true}}},
      {"last day of each month", "2024-01-01", R"({"FREQ":"MONTHLASTDAYLY"})",
       {{ymd(2024, 2, 29), true}, {ymd(2024, 2, 28), false}, {ymd(2024, 4, 30), true}}},
      {"weekly keyed by its weekday", "2024-03-04", R"({"FREQ":"WEEKLY","BYWEEK":"MO"})",
       {{ymd(2024, 3, 11), true}, {ymd(2024, 3, 12), false}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs an id of its own, because nothing is deleted between rows and showsOn tells
    // the events apart by id alone.
    const std::string id = "event-" + std::to_string(++n);
    events_->updateAndSaveEvent(makeEvent(id, 1, c.name, c.start, c.rule));
    for (const Day& d : c.days) {
      SCOPED_TRACE(RecordStamp::dayText(d.date));
      EXPECT_EQ(showsOn(id, d.date), d.shows);
    }
  }
}

// The two rules read different sources. WORKDAYLY goes by the user's break days and ignores the
// holiday lists, while LEGALWORKDAYLY goes by the lists and ignores the break days. The settings
// are chosen so that the two disagree on three of the four dates.
TEST_F(EventsOfDateTest, WorkDaysFollowTheBreakDaySettingsAndLegalDaysTheHolidayLists) {
  context_.tables->setBreakDay(6, false);  // Saturday is a work day for this user
  context_.tables->setHolidayType("2024-04-07", 2);  // a Sunday worked by law
  context_.tables->setHolidayType("2024-04-04", 1);  // a Thursday off by law
  events_->updateAndSaveEvent(makeEvent("work", 1, "Work", "2024-01-01", R"({"FREQ":"WORKDAYLY"})"));
  events_->updateAndSaveEvent(makeEvent("legal", 1, "Legal", "2024-01-01", R"({"FREQ":"LEGALWORKDAYLY"})"));
  // Saturday the 6th is a work day by the user's setting only. Sunday the 7th stays a break day
  // for the user, but type 2 makes it a legal work day. Thursday the 4th is an ordinary work day
  // that type 1 takes out of the legal ones. On Wednesday the 3rd nothing is overridden, so both
  // rules agree.
  const struct {
    year_month_day date;
    bool work;
    bool legal;
  } days[] = {{ymd(2024, 4, 6), true, false},   // Saturday
              {ymd(2024, 4, 7), false, true},   // Sunday, make-up day
              {ymd(2024, 4, 4), true, false},   // Thursday, holiday
              {ymd(2024, 4, 3), true, true}};
  for (const auto& d : days) {
    SCOPED_TRACE(RecordStamp::dayText(d.date));
    EXPECT_EQ(showsOn("work", d.date), d.work);
    EXPECT_EQ(showsOn("legal", d.date), d.legal);
  }
}

TEST_F(EventsOfDateTest, FiltersBySubAccountContentAndRemovedDates) {
  const char* daily = R"({"FREQ":"DAILY"})";
  auto removed = makeEvent("removed", 1, "Removed on the 12th", "2024-03-01", daily);
  // Takes out a single occurrence: the daily series is missing on the 12th and back on the 13th.
  removed->set_ev_info(R"({"DELDATE":"20240312"})");
  events_->updateAndSaveEvents({removed, makeEvent("space0", 1, "Space 0", "2024-03-01", daily, 0),
                                makeEvent("space2", 1, "Space 2", "2024-03-01", daily, 2),
                                makeEvent("empty", 1, "", "2024-03-01", daily)});
  // An event without a sub-account belongs to no list. It is absent for sub-account 0 and for 2,
  // so a missing u_id must not be read as 0.
  auto noSpace = makeEvent("no-space", 1, "Nowhere", "2024-03-01", daily);
  noSpace->u_id.reset();
  events_->updateAndSaveEvent(noSpace);

  EXPECT_EQ(contentsOn(ymd(2024, 3, 12)), std::vector<std::string>{"Space 0"});
  EXPECT_EQ(contentsOn(ymd(2024, 3, 13)), (std::vector<std::string>{"Removed on the 12th", "Space 0"}));
  // Switching the account is enough to change the answer; the events are not saved again.
  account_.current = 2;
  EXPECT_EQ(contentsOn(ymd(2024, 3, 12)), std::vector<std::string>{"Space 2"});
}

// Reminders sort by their time, with an untimed one first, then 8:15 before 9:30. Normal events
// sort by text, and an event ticked on the query date drops behind everything else.
TEST_F(EventsOfDateTest, OrderIsRemindersNormalCountdownsThenTheCompletedOnes) {
  const char* daily = R"({"FREQ":"DAILY"})";
  auto late = makeEvent("r-late", 2, "Late reminder", "2024-03-01", daily);
  late->set_ev_reminder(R"({"h":9,"m":30,"list":null})");
  auto early = makeEvent("r-early", 2, "Early reminder", "2024-03-01", daily);
  early->set_ev_reminder(R"({"h":8,"m":15,"list":null})");
  auto untimed = makeEvent("r-untimed", 2, "Untimed reminder", "2024-03-01", daily);
  auto ticked = makeEvent("n-ticked", 1, "A ticked", "2024-03-01", daily);
  ticked->set_ev_info(R"({"CMPEDATE":"20240312"})");
  // Saved in a mixed order, so that the expected list cannot come about from the order of saving.
  events_->updateAndSaveEvents({makeEvent("c-1", 3, "Countdown", "2024-03-01", daily), late,
                                makeEvent("n-b", 1, "[+]B done line", "2024-03-01", daily), ticked, early,
                                makeEvent("n-c", 1, "C", "2024-03-01", daily), untimed});

  // The text after its markup decides ("[+]B" sorts as "B").
  EXPECT_EQ(contentsOn(ymd(2024, 3, 12)),
            (std::vector<std::string>{"Untimed reminder", "Early reminder", "Late reminder", "[+]B done line", "C",
                                      "Countdown", "A ticked"}));
  // Ticked on another day only.
  EXPECT_EQ(contentsOn(ymd(2024, 3, 13)).at(3), "A ticked");
  // Without the setting a ticked event keeps its place among the normal ones: "A ticked" sorts
  // before "B" and "C" and comes fourth again, right after the three reminders.
  context_.completeSort = false;
  EXPECT_EQ(contentsOn(ymd(2024, 3, 12)).at(3), "A ticked");
}

// Ticked on the query date, each kind goes behind every unticked event, in the order
// reminders, normal events, countdowns; with the setting off it keeps its kind's place.
TEST_F(EventsOfDateTest, TickedEventsFollowAllUntickedOnesKindByKind) {
  const char* daily = R"({"FREQ":"DAILY"})";
  const char* ticked = R"({"CMPEDATE":"20240312"})";
  // The id doubles as the text, so the expected lists can be read as ids. The hour matters only
  // for type 2, the other kinds being given no reminder.
  auto make = [&](const std::string& id, int64_t type, int hour, bool done) {
    auto e = makeEvent(id, type, id, "2024-03-01", daily);
    if (type == 2) e->set_ev_reminder(R"({"h":)" + std::to_string(hour) + R"(,"m":0,"list":null})");
    if (done) e->set_ev_info(ticked);
    return e;
  };
  // Saved almost in reverse of the expected order, with the ticked events first.
  events_->updateAndSaveEvents({make("C done", 3, 0, true), make("N done", 1, 0, true), make("R done", 2, 8, true),
                                make("C", 3, 0, false), make("N", 1, 0, false), make("R", 2, 9, false)});
  EXPECT_EQ(contentsOn(ymd(2024, 3, 12)),
            (std::vector<std::string>{"R", "N", "C", "R done", "N done", "C done"}));
  // Now time and text alone decide within a kind: "R done" at 8:00 precedes "R" at 9:00, while "N"
  // precedes "N done" because it is a prefix of it.
  context_.completeSort = false;
  EXPECT_EQ(contentsOn(ymd(2024, 3, 12)),
            (std::vector<std::string>{"R done", "R", "N", "N done", "C", "C done"}));
}

// The static query is handed its work days as an argument, here Monday to Friday, and must then
// agree with the service on each date of a leap year. The rules include ones that depend on work
// days, holiday lists and the lunar calendar.
TEST_F(EventsOfDateTest, TwinWithMondayToFridayMatchesTheServiceOverAYear) {
  const char* rules[] = {R"({"FREQ":"DAILY","COUNT":1})",  R"({"FREQ":"WORKDAYLY"})",
                         R"({"FREQ":"WEEKLY","BYWEEK":"FR"})", R"({"FREQ":"MONTHLY","BYMONTHDAY":10})",
                         R"({"FREQ":"LEGALWORKDAYLY"})",       R"({"FREQ":"EBBINGHAUS"})",
                         R"({"LUNARFREQ":"YEARLY","BYMONTH":1,"BYMONTHDAY":1})",
                         R"({"FREQ":"CUSTOMMONTH","CUSTOMCOUNT":2})", R"({"FREQ":"CUSTOMYEAR","CUSTOMCOUNT":1})"};
  int n = 0;
  for (const char* r : rules) {
    ++n;
    // The start date is put together with a fixed leading zero, so this works for at most nine
    // rules; a tenth would give "2024-01-010". The types cycle through 2, 3 and 1, so that the
    // order between kinds is compared as well.
    events_->updateAndSaveEvent(makeEvent("e" + std::to_string(n), 1 + n % 3, "text " + std::to_string(n),
                                          "2024-01-0" + std::to_string(n), r));
  }
  // Captured once for the whole year, which is enough because no setting changes during the loop.
  auto options = CalendarListHelper::Options::capture(context_);
  // The loop runs on local_days because year_month_day has no arithmetic in days; each step is
  // converted back for the query.
  for (local_days d = local_days{ymd(2024, 1, 1)}; d <= local_days{ymd(2024, 12, 31)}; d += days{1}) {
    const year_month_day date{d};
    SCOPED_TRACE(RecordStamp::dayText(date));
    // The elements are shared pointers, so equality means the very same record objects in the same
    // order, not merely events with equal fields.
    EXPECT_EQ(CalendarListHelper::getEventsByDate(date, 0, events_->mapEvent(), events_->eventIndex(),
                                                  {1, 2, 3, 4, 5}, options),
              events_->getEventsByDate(date));
  }
}

// The agenda worker queries its own copies of the records: the copy answers like the
// service's maps while the UI thread keeps querying them, and shares no record with them.
TEST_F(EventsOfDateTest, WorkerQueriesADetachedCopy) {
  events_->updateAndSaveEvent(makeEvent("w1", 1, "weekly", "2024-01-05", R"({"FREQ":"WEEKLY","BYWEEK":"FR"})"));
  events_->updateAndSaveEvent(makeEvent("w2", 2, "monthly", "2024-01-10", R"({"FREQ":"MONTHLY","BYMONTHDAY":10})"));
  events_->updateAndSaveEvent(makeEvent("w3", 3, "once", "2024-02-29", R"({"FREQ":"DAILY","COUNT":1})"));
  const EventMap copy = CalendarListHelper::detachedCopy(events_->mapEvent());
  // Copied by value before the thread starts, so the worker reads neither the service's map nor
  // its index.
  const EventIndex index = events_->eventIndex();
  ASSERT_EQ(copy.size(), events_->mapEvent().size());
  for (const auto& [key, event] : events_->mapEvent()) {
    // Has to stop the test when a key is missing, since the next check dereferences the result of
    // the same look-up. Fatal checks also stand before the thread starts: leaving the test with a
    // joinable std::thread would terminate the program.
    ASSERT_NE(copy.find(key), nullptr);
    EXPECT_NE(copy.find(key)->get(), event.get()) << key;
  }
  const CalendarListHelper::Options options;  // Monday to Friday, no lunar events
  // Compares by id because the copy holds different objects: the pointers would differ even where
  // the answers agree.
  auto idsOn = [&](const EventMap& map, const EventIndex& idx, year_month_day date) {
    std::vector<std::string> ids;
    for (const auto& e : CalendarListHelper::getEventsByDate(date, 0, map, idx, {1, 2, 3, 4, 5}, options)) {
      ids.push_back(e->ev_unique_id.value_or(""));
    }
    return ids;
  };
  // Written by the worker alone and not read here until after the join, so it needs no lock.
  std::vector<std::vector<std::string>> onWorker;
  std::thread worker([&] {
    for (local_days d = local_days{ymd(2024, 1, 1)}; d <= local_days{ymd(2024, 3, 31)}; d += days{1}) {
      onWorker.push_back(idsOn(copy, index, year_month_day{d}));
    }
  });
  std::vector<std::vector<std::string>> onUi;
  for (local_days d = local_days{ymd(2024, 1, 1)}; d <= local_days{ymd(2024, 3, 31)}; d += days{1}) {
    onUi.push_back(idsOn(events_->mapEvent(), events_->eventIndex(), year_month_day{d}));
  }
  worker.join();
  EXPECT_EQ(onWorker, onUi);
  // Element 0 is 1 January, so 4 is the 5th, and 59 is 29 February (31 days of January plus 28).
  EXPECT_EQ(onUi[ 4], (std::vector<std::string>{"w1"}));  // Friday 5 January
  EXPECT_EQ(onUi[59], (std::vector<std::string>{"w3"}));  // Thursday 29 February
}

// Two agenda builds read the services' snapshots on their own threads while the UI thread
// edits, saves and deletes the records and takes newer snapshots: each build gives the
// list of the snapshot it was handed (as a build afterwards does), with none of the edits;
// the next snapshot has them.
TEST_F(EventsOfDateTest, WorkersBuildFromSnapshotsWhileTheRecordsChange) {
  const char* rules[] = {R"({"FREQ":"DAILY","COUNT":1})", R"({"FREQ":"WEEKLY"})", R"({"FREQ":"MONTHLY"})",
                         R"({"FREQ":"EBBINGHAUS"})"};
  // The starts run day by day from 1 January to 20 March, the day used as "now" below, with twenty
  // events for each rule.
  for (int i = 0; i < 80; ++i) {
    const year_month_day day{local_days{ymd(2024, 1, 1)} + days{i}};
    events_->updateAndSaveEvent(makeEvent("e" + std::to_string(i), 1, "event " + std::to_string(i),
                                          RecordStamp::dayText(day), rules[i % 4]));
  }
  items_->updateAndSaveItem(std::make_shared<ItemTable>([] {
    ItemTable item;
    // The date is part of the id; the item is fetched again below as the one for 2024-03-05.
    item.it_unique_id = "zqcal_mdays_20240305";
    item.it_content = "line";
    item.u_id = 0;
    return item;
  }()));
  // Takes new snapshots on each call, so one made before the edits and one made after them can be
  // compared.
  const auto inputNow = [this] {
    CalendarListHelper::Input input;
    input.localList = items_->snapshotItems();
    input.events = events_->snapshot();
    input.workdays = {1, 2, 3, 4, 5};
    input.options.holidays = std::make_shared<WorkdayTables>();
    input.now = LocalDateTime{local_days{ymd(2024, 3, 20)}} + hours{10};
    return input;
  };
  // Flattens each entry to "date: line event event", so that builds are compared by content rather
  // than by record pointers. Each text is preceded by exactly one space, which the count at the
  // end relies on.
  const auto summary = [](const std::vector<CalendarListItem>& list) {
    std::vector<std::string> rows;
    for (const auto& entry : list) {
      std::string row = entry.date + ":";
      for (const auto& line : entry.lines) row += " " + line;
      for (const auto& event : entry.events) row += " " + event->ev_content.value_or("");
      rows.push_back(std::move(row));
    }
    return rows;
  };

  // Made before the threads start and const from then on; both builds read this one input at the
  // same time.
  const CalendarListHelper::Input handed = inputNow();
  std::vector<CalendarListItem> first;
  std::vector<CalendarListItem> second;
  std::thread one([&] { first = CalendarListHelper::getCalendarListItems(handed); });
  std::thread two([&] { second = CalendarListHelper::getCalendarListItems(handed); });
  // Changes the live records in place while the builds run. Were the snapshots to share records
  // with the service, this would be a data race and "edited" could turn up in their lists. Saving
  // and taking further snapshots in the same loop lets the service replace its own state while the
  // old snapshots are still in use.
  for (const auto& event : events_->getAllEvents()) {
    event->ev_content = "edited";
    event->ev_start_date = "2024-02-01T00:00:00.000+0800";
    event->set_ev_recurrence(rule(R"({"FREQ":"DAILY"})"));
    events_->updateAndSaveEvent(event);
    (void)event->lineText();
    (void)events_->snapshot();
  }
  events_->deleteEvent(events_->getEventByUniqueId("e0"));
  const auto item = items_->getItemByDate("2024-03-05");
  item->it_content = "edited";
  items_->updateAndSaveItem(item);
  (void)items_->snapshotItems();
  // Both joins come before the first fatal check and before the results are read.
  one.join();
  two.join();

  // A build of the same input with nothing running beside it serves as the reference.
  const std::vector<std::string> alone = summary(CalendarListHelper::getCalendarListItems(handed));
  EXPECT_EQ(summary(first), alone);
  EXPECT_EQ(summary(second), alone);
  // Keeps the comparisons above and the search below from passing on lists that are nearly empty.
  ASSERT_GT(alone.size(), 40u);
  for (const std::string& row : alone) EXPECT_EQ(row.find("edited"), std::string::npos) << row;
  const std::vector<std::string> next = summary(CalendarListHelper::getCalendarListItems(inputNow()));
  ASSERT_FALSE(next.empty());
  const auto edited = std::find_if(next.begin(), next.end(),
                                   [](const std::string& row) { return row.starts_with("2024-03-05: edited"); });
  ASSERT_NE(edited, next.end());
  // Every remaining event is now daily from 1 February and so shows on 5 March. Each "edited" is
  // one word with one space before it: one for the line and 79 for the events, 80 in all.
  EXPECT_EQ(std::count(edited->begin(), edited->end(), ' '), 1 + 79);  // the line and every event but e0
}

// A window made for a stretch, plain or ranked and narrowed, gives every date the same
// events in the same order as the index, inside the stretch, at its edges and outside it.
TEST_F(EventsOfDateTest, WindowOfAStretchMatchesTheIndex) {
  struct Filed {
    const char* start;
    const char* rule;
  };
  const Filed filed[] = {
      {"2024-02-29", R"({"FREQ":"DAILY","COUNT":1})"},  // the day before the stretch
      {"2024-03-01", R"({"FREQ":"DAILY","COUNT":1})"},  // its first day
      {"2024-03-31", R"({"FREQ":"DAILY","COUNT":1})"},  // its last day
      {"2024-04-01", R"({"FREQ":"DAILY","COUNT":1})"},  // the day after
      {"2024-02-20", R"({"FREQ":"DAILY","UNTIL":"20240303T235959"})"},
      {"2024-03-20", R"({"FREQ":"DAILY"})"},
      {"2024-01-02", R"({"FREQ":"WEEKLY","BYWEEK":"TU"})"},
      {"2024-01-05", R"({"FREQ":"EBBINGHAUS"})"},
      {"2024-03-10", R"({"FREQ":"EBBINGHAUS"})"},
      {"2024-01-31", R"({"FREQ":"CUSTOMMONTH","CUSTOMCOUNT":2})"},
      {"2024-03-04", R"({"FREQ":"CUSTOMWEEK","CUSTOMCOUNT":2,"BYWEEK":"MO,TH"})"},
      {"2024-02-01", R"({"FREQ":"CUSTOMDAY","CUSTOMCOUNT":3})"},
  };
  // Equal texts in pairs, so that the order among equal keys is compared as well; texts
  // alike in their first bytes; a character beyond U+FFFF, which sorts before U+FFFD by
  // UTF-16 units though its UTF-8 bytes are greater.
  const char* texts[] = {"text 0", "text 1", "a long shared start 1", "a long shared start 0",
                         "\xF0\x9F\x98\x80 smile", "\xEF\xBF\xBD mark", "text 1"};
  int n = 0;
  for (const Filed& f : filed) {
    ++n;
    // Neighbouring events share a text (n = 2 and 3 both take "text 1") while the types cycle, so
    // equal texts occur across kinds and rules.
    events_->updateAndSaveEvent(makeEvent("w" + std::to_string(n), 1 + n % 3, texts[(n / 2) % std::size(texts)],
                                          f.start, f.rule));
  }
  // And all of them on every date, as normal events and as countdowns.
  for (std::size_t i = 0; i < 2 * std::size(texts); ++i) {
    // Even i gives type 1 and odd i type 3, each pair with one text. As "text 1" stands in the
    // list twice, d2 and d12 tie among the normal events, and d3 and d13 among the countdowns.
    events_->updateAndSaveEvent(makeEvent("d" + std::to_string(i), 1 + 2 * static_cast<int>(i % 2),
                                          texts[i / 2], "2024-02-01", R"({"FREQ":"DAILY"})"));
  }
  const auto options = CalendarListHelper::Options::capture(context_);
  const EventDateWindow window(events_->mapEvent(), events_->eventIndex(), local_days{ymd(2024, 3, 1)},
                               local_days{ymd(2024, 3, 31)});
  // Wider than March on both sides, since the narrowed window is cut out of it.
  EventDateWindow ranked(events_->mapEvent(), events_->eventIndex(), local_days{ymd(2024, 2, 1)},
                         local_days{ymd(2024, 4, 30)});
  // Ranking comes before the narrowing, so that the narrowed window is made from one already
  // ranked.
  ranked.rankTexts();
  const EventDateWindow narrowed(ranked, local_days{ymd(2024, 3, 1)}, local_days{ymd(2024, 3, 31)});
  // Starts before March and ends after it, so both windows are also asked for dates they were not
  // made for and must still answer like the index.
  for (local_days d = local_days{ymd(2024, 2, 25)}; d <= local_days{ymd(2024, 4, 5)}; d += days{1}) {
    const year_month_day date{d};
    SCOPED_TRACE(RecordStamp::dayText(date));
    const auto viaIndex = CalendarListHelper::getEventsByDate(date, 0, events_->mapEvent(), events_->eventIndex(),
                                                              {1, 2, 3, 4, 5}, options);
    for (const EventDateWindow* through : {&window, &narrowed}) {
      EXPECT_EQ(CalendarListHelper::getEventsByDate(date, 0, events_->mapEvent(), events_->eventIndex(),
                                                    {1, 2, 3, 4, 5}, options, through),
                viaIndex);
    }
    // At the edges, agreement between two empty lists would prove nothing, so some events must
    // show there.
    if (date == ymd(2024, 3, 1) || date == ymd(2024, 3, 31)) EXPECT_GE(viaIndex.size(), 2u);
  }
}

// A window that read its events' facts once filters and orders as the records themselves
// do: sub-accounts, empty texts, removed and completed occurrences, ends, a start without
// a date, reminder times (one beyond what a packed sort key holds) and the custom kinds.
TEST_F(EventsOfDateTest, WindowWithReadFactsFiltersAsTheRecords) {
  const char* daily = R"({"FREQ":"DAILY"})";
  std::vector<std::shared_ptr<EventTable>> events;
  // Returns the pointer it stored, so a call can be chained with a setter and still change the
  // record in the vector. All such changes must come before the single save below.
  auto add = [&](std::shared_ptr<EventTable> e) {
    events.push_back(e);
    return e;
  };
  add(makeEvent("space0", 1, "Space 0", "2024-03-01", daily));
  add(makeEvent("space2", 1, "Space 2", "2024-03-01", daily, 2));
  add(makeEvent("empty", 1, "", "2024-03-01", daily));
  add(makeEvent("no-space", 1, "Nowhere", "2024-03-01", daily))->u_id.reset();
  add(makeEvent("removed", 3, "Removed", "2024-03-01", daily))->set_ev_info(R"({"DELDATE":"20240305,20240312"})");
  add(makeEvent("ticked", 1, "Ticked", "2024-03-01", daily))->set_ev_info(R"({"CMPEDATE":"20240306"})");
  add(makeEvent("ticked2", 2, "Ticked reminder", "2024-03-01", daily, 2))->set_ev_info(R"({"CMPEDATE":"20240310"})");
  add(makeEvent("ends", 1, "Ends", "2024-03-02", R"({"FREQ":"DAILY","UNTIL":"20240309T235959"})"));
  add(makeEvent("counted", 3, "Counted", "2024-03-03", R"({"FREQ":"MONTHLASTDAYLY","COUNT":2})"));
  add(makeEvent("undated", 1, "Undated", "2024-03-01", daily))->ev_start_date = "";
  // Gives 8:00 and 8:20 in sub-account 0, 7:10 and 7:30 in sub-account 2. With equal texts, only
  // the time can order them.
  for (int n = 0; n < 4; ++n) {
    add(makeEvent("r" + std::to_string(n), 2, "Reminder", "2024-03-01", daily, n % 2 == 0 ? 0 : 2))
        ->set_ev_reminder(R"({"h":)" + std::to_string(8 - n % 2) + R"(,"m":)" + std::to_string(n * 10) +
                          R"(,"list":null})");
  }
  add(makeEvent("r-far", 2, "Far reminder", "2024-03-01", daily))->set_ev_reminder(R"({"h":99999999,"m":0,"list":null})");
  add(makeEvent("ebb", 1, "Review", "2024-03-02", R"({"FREQ":"EBBINGHAUS"})", 2));
  add(makeEvent("cday", 3, "Every 3", "2024-03-04", R"({"FREQ":"CUSTOMDAY","CUSTOMCOUNT":3})"));
  add(makeEvent("cweek", 1, "Two-weekly", "2024-03-05", R"({"FREQ":"CUSTOMWEEK","CUSTOMCOUNT":2,"BYWEEK":"TU,SA"})"));
  add(makeEvent("cmonth", 1, "Two-monthly", "2024-01-08", R"({"FREQ":"CUSTOMMONTH","CUSTOMCOUNT":2})", 2));
  events_->updateAndSaveEvents(events);

  auto options = CalendarListHelper::Options::capture(context_);
  EventDateWindow kept(events_->mapEvent(), events_->eventIndex(), local_days{ymd(2024, 2, 1)},
                       local_days{ymd(2024, 4, 30)});
  kept.rankTexts();
  // Facts are read before the narrowed window is made, so that one is derived from a window which
  // already has them.
  kept.readFacts();
  const EventDateWindow narrowed(kept, local_days{ymd(2024, 3, 1)}, local_days{ymd(2024, 3, 31)});
  std::size_t shown = 0;
  // The windows are not rebuilt for the other setting or sub-account: what was read once has to
  // serve all four combinations.
  for (const bool completeSort : {true, false}) {
    options.completeSort = completeSort;
    for (const std::int64_t space : {0, 2}) {
      for (local_days d = local_days{ymd(2024, 2, 28)}; d <= local_days{ymd(2024, 4, 2)}; d += days{1}) {
        const year_month_day date{d};
        SCOPED_TRACE(RecordStamp::dayText(date) + " space " + std::to_string(space) +
                     (completeSort ? " ticked last" : ""));
        const auto viaIndex = CalendarListHelper::getEventsByDate(date, space, events_->mapEvent(),
                                                                  events_->eventIndex(), {1, 2, 3, 4, 5}, options);
        // The braced list needs a single element type; the cast gives &kept the const pointer type
        // that &narrowed already has.
        for (const EventDateWindow* through : {static_cast<const EventDateWindow*>(&kept), &narrowed}) {
          EXPECT_EQ(CalendarListHelper::getEventsByDate(date, space, events_->mapEvent(), events_->eventIndex(),
                                                        {1, 2, 3, 4, 5}, options, through),
                    viaIndex);
        }
        shown += viaIndex.size();
      }
    }
  }
  // Over 35 dates and four combinations this asks for about three events per look-up, so the
  // agreement does not rest on empty lists.
  EXPECT_GT(shown, 400u);
}

}  // namespace
}  // namespace moravin::test
