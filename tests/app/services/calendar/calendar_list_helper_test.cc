/*
 * Checks how repeat rules turn into date lists, and how those dates, dated items and events are
 * joined into one agenda, newest date first. The first two tests call getEventDateList with a
 * hand-filled frame. The later ones keep records, an event map and an index in a fixture, and pass
 * them through input(), which detaches them for getCalendarListItems. The moment of the build is
 * always handed in, so the expected dates do not depend on the day the tests run. The last test
 * runs a build on a worker while the calling thread reads the original records.
 */
#include "services/calendar/calendar_list_helper.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <glibmm/main.h>

#include <string>
#include <vector>

#include "data_services_fixture.h"
#include "framework/worker.h"

namespace moravin::test {
namespace {

using namespace std::chrono;
using Dates = std::vector<std::string>;

// The default of 10 o'clock puts the moment past midnight, which decides whether a date of the
// same day still counts as upcoming. The midnight row passes 0 for this reason.
LocalDateTime at(int y, unsigned m, unsigned d, int hour = 10) {
  return LocalDateTime{local_days{ymd(y, m, d)}} + hours{hour};
}

// Lunar year Y's month 12 day 20 falls in January of solar year Y + 1 here (as it does in
// the real calendar), so a walk by solar years would skip every other lunar year.
std::optional<year_month_day> lateLunarDate(int year, int month, int day) {
  // Any other lunar date has no solar date here, so a rule for month 2 day 30 never finds one.
  if (month != 12 || day != 20) return std::nullopt;
  // The day moves with the year, from 10 to 14 January: 2023 % 5 is 3, giving 2024-01-13, and 2025
  // % 5 is 0, giving 2026-01-10. A wrong lunar year therefore shows up in the day as well.
  return ymd(year + 1, 1, 10 + static_cast<unsigned>(year % 5));
}

// One row of the rule table. The dates must match in full and in ascending order, so a missing,
// extra or misplaced date fails the row.
struct DateCase {
  const char* name;
  const char* start;
  const char* rule;
  LocalDateTime now;
  Dates dates;
};

// Each row: a rule, the moment of the build, and every date the rule lists.
TEST(CalendarListHelper, EventDateListPerRule) {
  // Lists run from the start to the third date after now, unless the rule ends sooner. With now at
  // 10:00 on 20 March, a daily rule stops at the 23rd, as the 20th began before now. CUSTOMWEEK
  // counts anchors instead of dates: 3 April, 17 April and 1 May are the three, and each brings
  // its whole week, so the list ends on 3 May. Short months do not shift later ones: the 31st
  // becomes 29 February but is the 31st again in March.
  const DateCase cases[] = {
      {"daily from ten days ago: today does not count, three days after it do", "2024-03-10",
       R"({"FREQ":"DAILY"})", at(2024, 3, 20),
       {"2024-03-10", "2024-03-11", "2024-03-12", "2024-03-13", "2024-03-14", "2024-03-15", "2024-03-16",
        "2024-03-17", "2024-03-18", "2024-03-19", "2024-03-20", "2024-03-21", "2024-03-22", "2024-03-23"}},
      {"daily at exactly midnight: today counts", "2024-03-19", R"({"FREQ":"DAILY"})", at(2024, 3, 20, 0),
       {"2024-03-19", "2024-03-20", "2024-03-21", "2024-03-22"}},
      {"daily five days ahead: its first three", "2024-03-25", R"({"FREQ":"DAILY"})", at(2024, 3, 20),
       {"2024-03-25", "2024-03-26", "2024-03-27"}},
      {"an end stops the list", "2024-03-18", R"({"FREQ":"DAILY","UNTIL":"20240319T235959"})", at(2024, 3, 20),
       {"2024-03-18", "2024-03-19"}},
      {"once, years back", "2019-05-01", R"({"FREQ":"NONE"})", at(2024, 3, 20), {"2019-05-01"}},
      {"monthly from the 31st: each month from the start, short months at their end", "2024-01-31",
       R"({"FREQ":"MONTHLY","BYMONTHDAY":31})", at(2024, 3, 20),
       {"2024-01-31", "2024-02-29", "2024-03-31", "2024-04-30", "2024-05-31"}},
      {"every second month from the 31st", "2024-01-31", R"({"FREQ":"CUSTOMMONTH","CUSTOMCOUNT":2})",
       at(2024, 3, 20), {"2024-01-31", "2024-03-31", "2024-05-31", "2024-07-31"}},
      {"29 February yearly: 28 February in common years, 29 in leap years", "2024-02-29",
       R"({"FREQ":"YEARLY","BYMONTH":2,"BYMONTHDAY":29})", at(2026, 6, 1),
       {"2024-02-29", "2025-02-28", "2026-02-28", "2027-02-28", "2028-02-29", "2029-02-28"}},
      {"every second year from 29 February", "2024-02-29", R"({"FREQ":"CUSTOMYEAR","CUSTOMCOUNT":2})",
       at(2024, 3, 20), {"2024-02-29", "2026-02-28", "2028-02-29", "2030-02-28"}},
      {"yearly on a day later in the month than the start", "2024-01-10",
       R"({"FREQ":"YEARLY","BYMONTH":3,"BYMONTHDAY":20})", at(2024, 1, 1),
       {"2024-03-20", "2025-03-20", "2026-03-20"}},
      {"last day of each month", "2024-01-15", R"({"FREQ":"MONTHLASTDAYLY"})", at(2024, 3, 20),
       {"2024-01-31", "2024-02-29", "2024-03-31", "2024-04-30", "2024-05-31"}},
      {"quarterly on the 31st from January", "2024-01-31", R"({"FREQ":"SEASONLY","BYMONTH":1,"BYMONTHDAY":31})",
       at(2024, 3, 20), {"2024-01-31", "2024-04-30", "2024-07-31", "2024-10-31"}},
      {"quarterly whose day has passed in the start month", "2024-04-20",
       R"({"FREQ":"SEASONLY","BYMONTH":4,"BYMONTHDAY":15})", at(2024, 3, 20),
       {"2024-07-15", "2024-10-15", "2025-01-15"}},
      {"weekly", "2024-03-06", R"({"FREQ":"WEEKLY","BYWEEK":"FR"})", at(2024, 3, 20),
       {"2024-03-06", "2024-03-13", "2024-03-20", "2024-03-27", "2024-04-03", "2024-04-10"}},
      {"every third day", "2024-03-15", R"({"FREQ":"CUSTOMDAY","CUSTOMCOUNT":3})", at(2024, 3, 20),
       {"2024-03-15", "2024-03-18", "2024-03-21", "2024-03-24", "2024-03-27"}},
      {"work days Monday to Friday", "2024-03-15", R"({"FREQ":"WORKDAYLY"})", at(2024, 3, 20),
       {"2024-03-15", "2024-03-18", "2024-03-19", "2024-03-20", "2024-03-21", "2024-03-22", "2024-03-25"}},
      {"legal work days without holiday lists", "2024-03-22", R"({"FREQ":"LEGALWORKDAYLY"})", at(2024, 3, 20),
       {"2024-03-22", "2024-03-25", "2024-03-26"}},
      {"review days", "2024-03-18", R"({"FREQ":"EBBINGHAUS"})", at(2024, 3, 20),
       {"2024-03-18", "2024-03-19", "2024-03-20", "2024-03-22", "2024-03-25", "2024-04-02"}},
      {"every second week on MO, WE, FR: the whole week of each anchor", "2024-03-06",
       R"({"FREQ":"CUSTOMWEEK","CUSTOMCOUNT":2,"BYWEEK":"MO,WE,FR"})", at(2024, 3, 20),
       {"2024-03-06", "2024-03-08", "2024-03-18", "2024-03-20", "2024-03-22", "2024-04-01", "2024-04-03",
        "2024-04-05", "2024-04-15", "2024-04-17", "2024-04-19", "2024-04-29", "2024-05-01", "2024-05-03"}},
      {"lunar yearly late in the lunar year: every lunar year", "2023-03-01",
       R"({"LUNARFREQ":"YEARLY","BYMONTH":12,"BYMONTHDAY":20})", at(2024, 6, 1),
       {"2024-01-13", "2025-01-14", "2026-01-10", "2027-01-11"}},
      {"lunar date that never converts", "2023-03-01", R"({"LUNARFREQ":"YEARLY","BYMONTH":2,"BYMONTHDAY":30})",
       at(2024, 6, 1), {}},
      {"unknown kind", "2024-03-01", R"({"FREQ":"HOURLY"})", at(2024, 3, 20), {}},
  };
  CalendarListHelper::Frame frame;
  // Monday to Friday as 1 to 5: the work-day row goes from Friday 15 March straight to Monday the
  // 18th.
  frame.workdays = {1, 2, 3, 4, 5};
  // The lunar rows convert through this function, which makes their dates independent of the
  // engine.
  frame.solar = lateLunarDate;
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The frame is shared by the rows and only its moment changes, so it has to be set before each
    // call.
    frame.now = c.now;
    EXPECT_EQ(CalendarListHelper::getEventDateList(*makeEvent("e", 1, "x", c.start, c.rule), frame), c.dates);
  }
}

// Neither event can yield a date, so the usual stop at the third upcoming date is never reached.
// The walk has to end on its own and give an empty list.
TEST(CalendarListHelper, EventDateListEndsWithoutAnyAcceptedDate) {
  CalendarListHelper::Frame frame;
  frame.now = at(2024, 3, 20);
  frame.solar = lateLunarDate;
  frame.workdays = {};  // no work day at all
  EXPECT_TRUE(CalendarListHelper::getEventDateList(*makeEvent("w", 1, "x", "2024-03-01", R"({"FREQ":"WORKDAYLY"})"),
                                                   frame)
                  .empty());
  auto unreadable = makeEvent("u", 1, "x", "2024-03-01", R"({"FREQ":"DAILY"})");
  // The event was made with a valid daily rule, so the empty list below is due to this text alone.
  unreadable->set_ev_recurrence("not json");
  EXPECT_TRUE(CalendarListHelper::getEventDateList(*unreadable, frame).empty());
}

// Holds what the caller of a build would own: items, listed events, and the map and index used by
// day queries. Tests fill it through add() and addItem(), so that the list, map and index stay in
// step.
class CalendarListBuildTest : public ::testing::Test {
 protected:
  void add(std::shared_ptr<EventTable> event) {
    index_.addEventKey(*event);
    map_.put(*event->ev_unique_id, event);
    // Only status 1 events are listed, while the map and index hold each added event whatever its
    // status. The pointer is moved away here, so this step must stay last.
    if (event->ev_status == 1) events_.push_back(std::move(event));
  }
  void addItem(const std::string& id, const std::string& content, const std::string& colour = "") {
    auto item = std::make_shared<ItemTable>();
    item->it_unique_id = id;
    item->it_content = content;
    // Without a colour the field stays unset, which differs from holding an empty text.
    if (!colour.empty()) item->it_bgcolor = colour;
    items_.push_back(item);
  }
  // Each call detaches the records as they are at that moment. A test that adds something later
  // needs a new input() to see it.
  CalendarListHelper::Input input(LocalDateTime now = at(2024, 3, 20)) const {
    CalendarListHelper::Options options;
    options.holidays = std::make_shared<WorkdayTables>();
    options.solar = lateLunarDate;
    return CalendarListHelper::Input::detach(0, items_, events_, map_, index_, {1, 2, 3, 4, 5}, options, now);
  }
  static Dates datesOf(const std::vector<CalendarListItem>& list) {
    Dates dates;
    for (const auto& entry : list) dates.push_back(entry.date);
    return dates;
  }
  // The result points into the given list, so it is valid only while that list lives unchanged.
  // Null means that the date has no entry.
  static const CalendarListItem* entryOn(const std::vector<CalendarListItem>& list, const std::string& date) {
    for (const auto& entry : list) {
      if (entry.date == date) return &entry;
    }
    return nullptr;
  }

  std::vector<std::shared_ptr<ItemTable>> items_;
  std::vector<std::shared_ptr<EventTable>> events_;
  EventMap map_;
  EventIndex index_;
};

// Today gets an entry without any item or event, which is why the lists expected below contain
// 2024-03-20 even where nothing falls on it.
TEST_F(CalendarListBuildTest, NothingStoredGivesTodayAlone) {
  const auto list = CalendarListHelper::getCalendarListItems(input());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].date, "2024-03-20");
  EXPECT_FALSE(list[0].bgColor);
  EXPECT_TRUE(list[0].lines.empty());
  EXPECT_TRUE(list[0].events.empty());
}

TEST_F(CalendarListBuildTest, DayItemsGiveTheirLinesAndColourNewestFirst) {
  addItem("zqcal_mdays_20240301", "first\n[+]done", "112233");
  addItem("zqcal_mdays_20240410", "\n");
  addItem("zqcal_mdays_20240305", "");                // no text: no entry
  addItem("zqcal_mdays_20241340", "bad month");       // not a date: left out
  addItem("zqcal_mdays_2024031", "short id");
  addItem("other_20240306", "other prefix");
  addItem("zqcal_mdays_20240301", "later copy wins");  // same date again: replaces
  const auto list = CalendarListHelper::getCalendarListItems(input());
  // Seven items leave two dates: 10 April and 1 March. The third entry is today's own.
  EXPECT_EQ(datesOf(list), (Dates{"2024-04-10", "2024-03-20", "2024-03-01"}));
  // A lone newline counts as text and splits into two empty lines, unlike the empty text of 5
  // March, which gives no entry.
  EXPECT_EQ(list[0].lines, (Dates{"", ""}));
  EXPECT_EQ(list[2].lines, Dates{"later copy wins"});
  // The replacing item has no colour, and the colour of the first copy is not carried over.
  EXPECT_FALSE(list[2].bgColor);
  addItem("zqcal_mdays_20240302", "coloured", "#112233");
  const auto coloured = CalendarListHelper::getCalendarListItems(input());
  ASSERT_NE(entryOn(coloured, "2024-03-02"), nullptr);
  // The byte pairs of the text come out in reverse order below a leading FF: 11, 22, 33 becomes
  // 0xFF332211.
  EXPECT_EQ(entryOn(coloured, "2024-03-02")->bgColor, Color(0xFF332211));
}

TEST_F(CalendarListBuildTest, EventDatesGetEntriesOnlyWhereTheEventShows) {
  add(makeEvent("m31", 1, "Rent", "2024-01-31", R"({"FREQ":"MONTHLY","BYMONTHDAY":31})"));
  // If this daily event showed for the 0 that input() passes, 19 March and the days after the 20th
  // would be in the list. The same holds for the event without a title below.
  add(makeEvent("space2", 1, "Elsewhere", "2024-03-19", R"({"FREQ":"DAILY"})", 2));
  add(makeEvent("blank", 1, "", "2024-03-18", R"({"FREQ":"DAILY"})"));
  auto gone = makeEvent("gone", 1, "Deleted", "2024-03-17", R"({"FREQ":"NONE"})");
  // Set before add(), so the event reaches the map and index but not the list of events.
  gone->ev_status = 2;
  add(gone);
  addItem("zqcal_mdays_20240331", "pay it");
  const auto list = CalendarListHelper::getCalendarListItems(input());
  // 29 February and 30 April are candidates but the grid shows the rule on neither; the
  // 31st of March keeps its day item's entry with the event in it.
  EXPECT_EQ(datesOf(list), (Dates{"2024-05-31", "2024-03-31", "2024-03-20", "2024-01-31"}));
  const CalendarListItem* march = entryOn(list, "2024-03-31");
  ASSERT_NE(march, nullptr);
  EXPECT_EQ(march->lines, Dates{"pay it"});
  ASSERT_EQ(march->events.size(), 1u);
  EXPECT_EQ(march->events[0]->ev_unique_id, "m31");
  // Both daily events would also fall on today. The empty list shows that the look-up by date
  // leaves them out too, not just the collection of dates.
  EXPECT_TRUE(entryOn(list, "2024-03-20")->events.empty());
}

TEST_F(CalendarListBuildTest, EveryEntryHoldsTheEventsOfItsDateAcrossMonths) {
  // Entries over five months, so that their events are looked up stretch by stretch:
  // each entry must hold what a query of its date alone gives, in that order.
  add(makeEvent("daily", 1, "Walk", "2023-11-01", R"({"FREQ":"DAILY"})"));
  add(makeEvent("weekly", 1, "Gym", "2023-12-05", R"({"FREQ":"WEEKLY"})"));
  add(makeEvent("monthly", 1, "Rent", "2023-10-31", R"({"FREQ":"MONTHLY","BYMONTHDAY":31})"));
  add(makeEvent("every3", 1, "Water", "2023-11-20", R"({"FREQ":"CUSTOMDAY","CUSTOMCOUNT":3})"));
  add(makeEvent("reminder", 2, "Call", "2024-01-15", R"({"FREQ":"DAILY","COUNT":1})"));
  for (int n = 0; n < 12; ++n) {
    // Six dates in November and six in December. The remainder is taken before 3 is added, so days
    // stay between 3 and 27 and exist in both months: n = 7 gives 28 % 26 + 3, which is 5
    // December.
    const std::string date = fmt::format("2023-{:02d}-{:02d}", 11 + n / 6, 3 + n * 4 % 26);
    add(makeEvent(fmt::format("once{}", n), 1, fmt::format("Once {}", n), date, R"({"FREQ":"DAILY","COUNT":1})"));
  }
  // No event starts before 31 October 2023, so this entry stands months apart from the others.
  addItem("zqcal_mdays_20230601", "long before");
  addItem("zqcal_mdays_20240215", "winter");
  const CalendarListHelper::Input in = input();
  const auto list = CalendarListHelper::getCalendarListItems(in);
  // The daily event alone gives 144 dates, from 1 November to 23 March.
  ASSERT_GT(list.size(), 100u);
  EXPECT_NE(entryOn(list, "2023-06-01"), nullptr);
  EXPECT_NE(entryOn(list, "2023-11-01"), nullptr);
  for (const CalendarListItem& entry : list) {
    const auto date = RecordClock::parseFields(entry.date, false);
    ASSERT_TRUE(date) << entry.date;
    // The query reads the same detached map and index as the build, so a difference can only come
    // from how the build looks events up. Ids are compared as sequences, which makes their order
    // count.
    const auto alone = CalendarListHelper::getEventsByDate(year_month_day{floor<days>(*date)}, in.subUid,
                                                           in.events->mapEvent, in.events->index, in.workdays,
                                                           in.options);
    Dates want;
    for (const auto& event : alone) want.push_back(*event->ev_unique_id);
    Dates got;
    for (const auto& event : entry.events) got.push_back(*event->ev_unique_id);
    EXPECT_EQ(got, want) << entry.date;
    // An entry that is not today's and has no lines can only be there because of an event, so it
    // must hold at least one.
    if (entry.date != "2024-03-20" && entry.lines.empty()) EXPECT_FALSE(got.empty()) << entry.date;
  }
}

TEST_F(CalendarListBuildTest, InputSharesNoRecordWithTheCaller) {
  add(makeEvent("d", 1, "Daily", "2024-03-18", R"({"FREQ":"DAILY"})"));
  addItem("zqcal_mdays_20240301", "line");
  const CalendarListHelper::Input copy = input();
  ASSERT_EQ(copy.events->eventList.size(), 1u);
  EXPECT_NE(copy.events->eventList[0].get(), events_[0].get());
  // The detached list and map refer to one copy of the event, not to a copy each.
  EXPECT_EQ(copy.events->eventList[0].get(), copy.events->mapEvent.find("d")->get());
  ASSERT_EQ(copy.localList->size(), 1u);
  EXPECT_NE((*copy.localList)[0].get(), items_[0].get());
  const auto list = CalendarListHelper::getCalendarListItems(copy);
  for (const auto& entry : list) {
    for (const auto& event : entry.events) EXPECT_NE(event.get(), events_[0].get());
  }
}

// One build on a worker while the UI thread keeps querying the original records (what the
// month grid does while the agenda is built): the result equals a build on one thread.
TEST_F(CalendarListBuildTest, BuildOnTheWorkerWhileTheUiThreadQueries) {
  const char* rules[] = {R"({"FREQ":"DAILY"})", R"({"FREQ":"WEEKLY"})", R"({"FREQ":"MONTHLY"})",
                         R"({"FREQ":"CUSTOMWEEK","CUSTOMCOUNT":2,"BYWEEK":"MO,TH"})", R"({"FREQ":"EBBINGHAUS"})"};
  // Starts lie two days apart, from 1 January 2023 to 3 February 2024. Types cycle through 1 to 3
  // and rules through all five, so that types and rules mix.
  for (int i = 0; i < 200; ++i) {
    const auto day = year_month_day{sys_days{ymd(2023, 1, 1)} + days{i * 2}};
    add(makeEvent("e" + std::to_string(i), 1 + i % 3, "event " + std::to_string(i % 7),
                  fmt::format("{:04d}-{:02d}-{:02d}", static_cast<int>(day.year()),
                              static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day())),
                  rules[i % 5]));
  }
  // Built on this thread before the worker starts, as the result to compare with.
  const auto expected = datesOf(CalendarListHelper::getCalendarListItems(input()));
  Worker<CalendarListHelper::Input, std::vector<CalendarListItem>> worker(&CalendarListHelper::getCalendarListItems);
  auto loop = Glib::MainLoop::create();
  std::optional<Dates> built;
  worker.run(input(), [&](std::vector<CalendarListItem> list) {
    built = datesOf(list);
    loop->quit();
  });
  const CalendarListHelper::Options options;
  std::size_t seen = 0;
  // Reads the fixture's own map and index while the worker uses its detached copy. This is only
  // sound because the two share no record.
  for (local_days d = local_days{ymd(2023, 1, 1)}; d <= local_days{ymd(2024, 6, 30)}; d += days{1}) {
    seen += CalendarListHelper::getEventsByDate(year_month_day{d}, 0, map_, index_, {1, 2, 3, 4, 5}, options).size();
  }
  EXPECT_GT(seen, 0u);
  // In GLib a quit() made before run() is lost. The test therefore relies on the worker's callback
  // being delivered by this loop, after the queries above are done.
  loop->run();
  ASSERT_TRUE(built);
  EXPECT_EQ(*built, expected);
  // Guards against two short or empty lists passing as equal.
  EXPECT_GT(expected.size(), 100u);
}

}  // namespace
}  // namespace moravin::test
