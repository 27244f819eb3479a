/*
 * Drives the calendar event service through creating, saving, deleting and loading events, then
 * reads the result back from the index, the box, the snapshots and a log of reminder calls. Saving
 * tests build a record with makeEvent, pass it to updateAndSaveEvent and compare ids. Loading
 * tests write records straight into the box, call reopen() and then initCalendarEventService(), so
 * the service meets them as stored data. The clock is set with setNow where ids, ends or countdown
 * order depend on it, and the signed-in owner and sub-account come from account_.
 */
#include "services/calendar/calendar_event_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data_services_fixture.h"
#include "services/calendar/event_index.h"

namespace moravin::test {
namespace {

using Kind = EventIndex::Kind;

// Keeps the order of the input, so comparisons against a list check sorting as well as membership.
// A record without an id becomes an empty string rather than being dropped, so the count still
// matches.
std::vector<std::string> idsOf(const std::vector<std::shared_ptr<EventTable>>& events) {
  std::vector<std::string> ids;
  for (const auto& e : events) ids.push_back(e->ev_unique_id.value_or(""));
  return ids;
}

// Where the index holds an id: "cache/key" entries.
std::vector<std::string> placesOf(const EventIndex& index, const std::string& id) {
  // Searches the whole index instead of looking under the expected key: an entry left behind under
  // a former key, or a second filing, then shows up as an extra element.
  std::vector<std::string> places;
  for (int k = 0; k < static_cast<int>(EventIndex::kKindCount); ++k) {
    for (const auto& [key, list] : index.cache(static_cast<Kind>(k))) {
      for (const auto& listed : list) {
        if (listed.id == id) places.push_back(std::to_string(k) + "/" + key);
      }
    }
  }
  return places;
}

// Builds the same text as placesOf, kind number, slash, key, so the two formats have to change
// together.
std::string place(Kind kind, const std::string& key) { return std::to_string(static_cast<int>(kind)) + "/" + key; }

using CalendarEventServiceTest = DataServicesTest;

// Checks the mapping from a parsed rule to its index kind and key directly, without a service or a
// box.
TEST(EventIndexKeys, FirstMatchingRowDecides) {
  struct Case {
    const char* name;
    const char* rule;
    // An empty optional means that the rule is filed nowhere in the index.
    std::optional<std::pair<Kind, std::string>> filed;
  };
  // Days and months in keys are padded to two digits, so day 5 becomes "05". The quarterly keys
  // fit the month modulo 3: April gives 4 % 3 = 1, hence "01-15", and March gives 3 % 3 = 0, hence
  // "00-01". A custom week is filed under its count, not its weekdays.
  const Case cases[] = {
      {"one-off", R"({"FREQ":"DAILY","COUNT":1})", {{Kind::day, "mapkey_day"}}},
      {"weekly", R"({"FREQ":"WEEKLY","BYWEEK":"TU"})", {{Kind::week, "TU"}}},
      {"weekly without day", R"({"FREQ":"WEEKLY"})", std::nullopt},
      {"monthly", R"({"FREQ":"MONTHLY","BYMONTHDAY":5})", {{Kind::month, "05"}}},
      {"quarterly in April", R"({"FREQ":"SEASONLY","BYMONTH":4,"BYMONTHDAY":15})", {{Kind::season, "01-15"}}},
      {"quarterly in March", R"({"FREQ":"SEASONLY","BYMONTH":3,"BYMONTHDAY":1})", {{Kind::season, "00-01"}}},
      {"yearly", R"({"FREQ":"YEARLY","BYMONTH":2,"BYMONTHDAY":29})", {{Kind::year, "02-29"}}},
      {"lunar whatever FREQ", R"({"FREQ":"WEEKLY","LUNARFREQ":"YEARLY","BYMONTH":8,"BYMONTHDAY":15})",
       {{Kind::lunarYear, "08-15"}}},
      {"custom week", R"({"FREQ":"CUSTOMWEEK","CUSTOMCOUNT":2,"BYWEEK":"MO,WE"})", {{Kind::customWeek, "2"}}},
      {"custom week without count", R"({"FREQ":"CUSTOMWEEK","BYWEEK":"MO"})", std::nullopt},
      {"review days", R"({"FREQ":"EBBINGHAUS"})", {{Kind::ebbinghaus, "mapkey_ebbinghaus"}}},
      {"none", R"({"FREQ":"NONE"})", std::nullopt},
      {"lower-case FREQ", R"({"FREQ":"daily"})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventTable e;
    e.set_ev_recurrence(rule(c.rule));
    // Even the NONE and lower-case rows must parse into a rule object; it is keyOf that turns them
    // down. Stopping here also guards the dereference below.
    ASSERT_TRUE(e.rule);
    EXPECT_EQ(EventIndex::keyOf(*e.rule), c.filed);
  }
}

// Creates three events under a frozen clock, so that the ids would collide if they came from the
// time alone.
TEST_F(CalendarEventServiceTest, CreateBuildsIdsAndFieldsAndMakesSameMillisecondIdsUnique) {
  setNow(2024, 3, 12, 9, 5, 7, 42);
  // The time of day, 15:30, is there to be dropped: the stored start is expected at midnight.
  const DateTime day = DateTime::local(2024, 3, 12, 15, 30);
  const auto first = events_->createNewEvent(false, "Dentist", 1, "", rule(R"({"FREQ":"DAILY","COUNT":1})"), "", day);
  const auto second = events_->createNewEvent(false, "Dentist again", 1, "", rule(R"({"FREQ":"DAILY","COUNT":1})"), "", day);
  const auto lunar = events_->createNewEvent(true, "Festival", 3, "", rule(R"({"LUNARFREQ":"YEARLY","BYMONTH":8,"BYMONTHDAY":15})"), "", day);

  // The id is the local clock time down to the millisecond, 09:05:07.042, followed by 0 for a
  // solar event or 1 for a lunar one.
  EXPECT_EQ(first->ev_unique_id, "event-20240312-090507-042-0");
  // The clock did not move: the second takes the next free millisecond instead of
  // replacing the first.
  EXPECT_EQ(second->ev_unique_id, "event-20240312-090507-043-0");
  // The lunar event keeps millisecond 042, because its last part already makes the id different
  // from the first one.
  EXPECT_EQ(lunar->ev_unique_id, "event-20240312-090507-042-1");
  EXPECT_EQ(events_->getAllEvents().size(), 3u);
  // The box has to agree with the list in memory; a lost id would leave two records here.
  EXPECT_EQ(HiveDb::eventTable()->length(), 3u);

  // The start is written in local time with its offset, while the creation time is in UTC:
  // 09:05:07.042 at +0800 becomes 01:05:07.042, with six fractional digits.
  EXPECT_EQ(first->ev_start_date, "2024-03-12T00:00:00.000+0800");
  EXPECT_EQ(first->ev_cdate, "2024-03-12T01:05:07.042000Z");
  EXPECT_EQ(first->ev_mdate, first->ev_cdate);
  EXPECT_EQ(first->ev_status, 1);
  EXPECT_EQ(first->ev_mtime, true);
  EXPECT_EQ(first->u_id, 0);
  EXPECT_FALSE(first->u_mid);
  EXPECT_FALSE(first->ev_reminder());  // only reminders keep a reminder text
  // Made signed out, it shows at once for sub-account 0.
  EXPECT_EQ(idsOf(events_->getEventsByDate(ymd(2024, 3, 12))), (std::vector<std::string>{
                                                                     "event-20240312-090507-042-0",
                                                                     "event-20240312-090507-043-0"}));
}

// A new event copies the owner and the current sub-account at the moment of creation, so both are
// set beforehand.
TEST_F(CalendarEventServiceTest, CreateWhileSignedInTakesOwnerAndSubAccount) {
  account_.signIn("u1");
  account_.current = 4;
  // Type 2 is a reminder: its JSON text is parsed into the reminder object, and creating it is
  // enough to register it with the scheduler.
  const auto e = events_->createNewEvent(false, "Call", 2, "", rule(R"({"FREQ":"DAILY","COUNT":1})"),
                                         R"({"h":9,"m":30,"list":null})", DateTime::local(2024, 3, 20));
  EXPECT_EQ(e->u_mid, "u1");
  EXPECT_EQ(e->u_id, 4);
  ASSERT_TRUE(e->reminder);
  EXPECT_EQ(e->reminder->h, 9);
  EXPECT_EQ(reminders_.calls, (std::vector<std::string>{"add " + *e->ev_unique_id}));
}

// Follows one record through a change of rule, a repeated save and a delete, checking where the
// index holds it after each step.
TEST_F(CalendarEventServiceTest, SaveMovesTheIdToItsNewKeyAndDeletedEventsLeaveTheIndex) {
  auto e = makeEvent("event-a", 1, "Gym", "2024-03-04", R"({"FREQ":"WEEKLY","BYWEEK":"MO"})");
  events_->updateAndSaveEvent(e);
  EXPECT_EQ(placesOf(events_->eventIndex(), "event-a"), std::vector<std::string>{place(Kind::week, "MO")});

  e->set_ev_recurrence(rule(R"({"FREQ":"MONTHLY","BYMONTHDAY":5})"));
  // The record was edited in place, so its old key can no longer be read from its rule. The save
  // still has to find and clear the entry under MO.
  events_->updateAndSaveEvent(e);
  EXPECT_EQ(placesOf(events_->eventIndex(), "event-a"), std::vector<std::string>{place(Kind::month, "05")});
  const auto* monday = events_->eventIndex().mapWeekCache().find("MO");
  ASSERT_NE(monday, nullptr);  // the emptied list keeps its key
  EXPECT_TRUE(monday->empty());

  // Saved again unchanged, it is filed once, not twice.
  events_->updateAndSaveEvent(e);
  EXPECT_EQ(placesOf(events_->eventIndex(), "event-a").size(), 1u);

  // Deleting is soft: the status becomes 2 and the record stays in the map and the box, but it
  // leaves the index and the default event list.
  events_->deleteEvent(e);
  EXPECT_TRUE(placesOf(events_->eventIndex(), "event-a").empty());
  // This compares pointers, so the map must still return the very same record object.
  EXPECT_EQ(events_->getEventByUniqueId("event-a"), e);
  EXPECT_TRUE(idsOf(events_->getAllEvents()).empty());
  EXPECT_EQ(idsOf(events_->getAllEvents(/*includeDeleted=*/true)), std::vector<std::string>{"event-a"});
  EXPECT_EQ(HiveDb::eventTable()->get("event-a")->ev_status, 2);
  EXPECT_TRUE(events_->isUnsyncDataExist());
}

// The agenda worker's snapshot holds copies of the records as they were saved: a save
// renews that record's copy in the next snapshot and leaves every snapshot handed out
// before, and the other records' copies, as they were.
TEST_F(CalendarEventServiceTest, SnapshotKeepsWhatWasSavedAndRenewsOnlyTheSavedRecords) {
  auto gym = makeEvent("event-g", 1, "Gym", "2024-03-04", R"({"FREQ":"WEEKLY","BYWEEK":"MO"})");
  auto rent = makeEvent("event-r", 1, "Rent", "2024-03-05", R"({"FREQ":"MONTHLY","BYMONTHDAY":5})");
  events_->updateAndSaveEvent(gym);
  events_->updateAndSaveEvent(rent);
  const auto first = events_->snapshot();
  // Dereferences the result of find without a check, so use it just for ids known to be in the
  // snapshot. The absent id further down is looked up with find directly.
  const auto copyOf = [](const EventSnapshot& s, const std::string& id) { return *s.mapEvent.find(id); };
  ASSERT_EQ(idsOf(first->eventList), (std::vector<std::string>{"event-g", "event-r"}));
  // Comparing shared pointers tests identity, not content; the other pointer comparisons in this
  // test work the same way.
  EXPECT_NE(copyOf(*first, "event-g"), gym);  // a copy, never the record the UI thread edits
  EXPECT_EQ(copyOf(*first, "event-g")->ev_content, "Gym");
  EXPECT_EQ(events_->snapshot(), first);  // nothing saved: the same snapshot again

  // An edit without a save must stay invisible, even to a snapshot requested after it.
  gym->ev_content = "Swim";  // changed in place, not saved yet
  EXPECT_EQ(copyOf(*events_->snapshot(), "event-g")->ev_content, "Gym");
  gym->ev_start_date = "2024-03-06T00:00:00.000+0800";
  gym->set_ev_recurrence(rule(R"({"FREQ":"WEEKLY","BYWEEK":"WE"})"));
  events_->updateAndSaveEvent(gym);
  const auto second = events_->snapshot();
  ASSERT_NE(second, first);
  EXPECT_EQ(copyOf(*first, "event-g")->ev_content, "Gym");
  EXPECT_EQ(copyOf(*second, "event-g")->ev_content, "Swim");
  EXPECT_NE(copyOf(*second, "event-g"), gym);
  // Pointer equality shows that the rent record was not copied again when gym was saved.
  EXPECT_EQ(copyOf(*second, "event-r"), copyOf(*first, "event-r"));  // not saved: shared
  // Each snapshot's index files its own version of the record.
  EXPECT_EQ(placesOf(first->index, "event-g"), std::vector<std::string>{place(Kind::week, "MO")});
  EXPECT_EQ(placesOf(second->index, "event-g"), std::vector<std::string>{place(Kind::week, "WE")});

  // A delete renews the copy too: the third snapshot keeps event-r in its map with status 2, but
  // leaves it out of the event list.
  events_->deleteEvent(rent);
  const auto created = events_->createNewEvent(false, "Dentist", 1, "", rule(R"({"FREQ":"DAILY","COUNT":1})"), "",
                                               DateTime::local(2024, 3, 21));
  const auto third = events_->snapshot();
  EXPECT_EQ(idsOf(third->eventList), (std::vector<std::string>{"event-g", *created->ev_unique_id}));
  EXPECT_EQ(copyOf(*third, "event-r")->ev_status, 2);
  EXPECT_EQ(idsOf(second->eventList), (std::vector<std::string>{"event-g", "event-r"}));
  EXPECT_EQ(second->mapEvent.find(*created->ev_unique_id), nullptr);

  // Reloaded from the box, every record is new: so is every copy.
  events_->initCalendarEventService();
  const auto reloaded = events_->snapshot();
  // The three records are gym, the new dentist event and the deleted rent, since status 2 is
  // loaded as well.
  EXPECT_EQ(reloaded->mapEvent.size(), 3u);
  EXPECT_NE(copyOf(*reloaded, "event-g"), copyOf(*third, "event-g"));
  EXPECT_EQ(copyOf(*reloaded, "event-g")->ev_content, "Swim");
  // Clearing the service gives an empty snapshot, while the third one keeps its copies alive
  // through its own shared ownership.
  events_->uninitCalendarEventService();
  EXPECT_TRUE(events_->snapshot()->mapEvent.empty());
  EXPECT_EQ(third->mapEvent.size(), 3u);
}

// Moves an event from 5 to 9 March under a counted and an endless rule.
TEST_F(CalendarEventServiceTest, MovedEventShowsFromItsNewStartOnly) {
  // Counted rules re-read the start for their end; endless ones must read it too.
  const char* rules[] = {R"({"FREQ":"DAILY","COUNT":1})", R"({"FREQ":"DAILY"})"};
  for (const char* r : rules) {
    SCOPED_TRACE(r);
    // The rule text is part of the id, so the two rounds use different records.
    auto e = makeEvent(std::string("event-") + r, 1, "Meeting", "2024-03-05", r);
    events_->updateAndSaveEvent(e);
    EXPECT_EQ(idsOf(events_->getEventsByDate(ymd(2024, 3, 5))), std::vector<std::string>{*e->ev_unique_id});
    // The editor moves it: new start date, rule assigned again, saved.
    e->ev_start_date = "2024-03-09T00:00:00.000+0800";
    // The new start has to be in place before the rule is assigned, because a counted rule works
    // out its end from it.
    e->set_ev_recurrence(rule(r));
    events_->updateAndSaveEvent(e);
    // For the endless rule this is the telling check: with the old start still in use, the event
    // would show on both 5 and 9 March.
    EXPECT_TRUE(events_->getEventsByDate(ymd(2024, 3, 5)).empty());
    EXPECT_EQ(idsOf(events_->getEventsByDate(ymd(2024, 3, 9))), std::vector<std::string>{*e->ev_unique_id});
    // Without this delete, the counted event would still sit on 9 March and spoil the expected
    // list of the endless round.
    events_->deleteEvent(e);
  }
}

// An event with an empty id is ignored by both save and delete: no update signal, no record in the
// box.
TEST_F(CalendarEventServiceTest, EmptyUniqueIdWritesNothingAndNotifiesNobody) {
  int updates = 0;
  events_->signalUpdate().connect([&updates] { ++updates; });
  auto e = makeEvent("", 1, "Lost", "2024-03-04", R"({"FREQ":"DAILY"})");
  events_->updateAndSaveEvent(e);
  events_->deleteEvent(e);
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(HiveDb::eventTable()->length(), 0u);
}

// Records go straight into the box, so that their owners and statuses are exactly those given here
// and not set by the service.
TEST_F(CalendarEventServiceTest, LoadClaimsOwnerlessEventsAndSkipsOtherOwners) {
  auto* box = HiveDb::eventTable();
  ASSERT_TRUE(box->put("event-mine", makeEvent("event-mine", 1, "Mine", "2024-03-01", R"({"FREQ":"DAILY"})", 0, "u1")).isOk());
  ASSERT_TRUE(box->put("event-free", makeEvent("event-free", 1, "Free", "2024-03-01", R"({"FREQ":"DAILY"})")).isOk());
  ASSERT_TRUE(box->put("event-other", makeEvent("event-other", 1, "Other", "2024-03-01", R"({"FREQ":"DAILY"})", 0, "u2")).isOk());
  auto gone = makeEvent("event-gone", 1, "Gone", "2024-03-01", R"({"FREQ":"DAILY"})");
  gone->ev_status = 3;
  ASSERT_TRUE(box->put("event-gone", gone).isOk());
  reopen();

  struct Case {
    const char* name;
    bool signedIn;
    std::vector<std::string> loaded;
  };
  // The order matters: the signed-in load claims the ownerless records for good, so the signed-out
  // case has to run first.
  const Case cases[] = {
      {"signed out: only ownerless", false, {"event-free", "event-gone"}},
      {"signed in: own and claimed", true, {"event-free", "event-gone", "event-mine"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    account_.signedIn = c.signedIn;
    // The owner is filled in even for the signed-out case, where the load must ignore it.
    account_.owner = "u1";
    events_->initCalendarEventService();
    // A status other than 1 or 2 is claimed but not loaded.
    auto loaded = c.loaded;
    loaded.erase(std::remove(loaded.begin(), loaded.end(), "event-gone"), loaded.end());
    EXPECT_EQ(idsOf(events_->getAllEvents(true)), loaded);
    // Ownerless data is reported until the signed-in load has claimed it.
    EXPECT_EQ(events_->isUnauthDataExist(), !c.signedIn);
  }
  // Reading the box afresh shows that the claim was written to storage and not just made in
  // memory.
  reopen();
  EXPECT_EQ(HiveDb::eventTable()->get("event-free")->u_mid, "u1");
  EXPECT_EQ(HiveDb::eventTable()->get("event-free")->ev_mtime, false);
  EXPECT_EQ(HiveDb::eventTable()->get("event-other")->u_mid, "u2");
}

// The first load takes the rules as the box's reader parsed them, but what the reader
// could not know then is parsed again: today, for a counted rule of an unknown kind, and
// rest days changed before a later load.
TEST_F(CalendarEventServiceTest, LoadParsesAgainWhatChangedSinceTheBoxWasRead) {
  // Five of the six working days are 4 to 8 March; the weekend is skipped, which puts the sixth on
  // Monday 11 March.
  auto* box = HiveDb::eventTable();
  // Six working days from Monday 4 March: Monday 11 March with Saturday and Sunday at rest.
  auto work = makeEvent("event-work", 1, "Shift", "2024-03-04", R"({"FREQ":"WORKDAYLY","COUNT":6})");
  auto odd = makeEvent("event-odd", 1, "Odd", "2024-03-04", R"({"FREQ":"FORTNIGHTLY","COUNT":3})");
  ASSERT_TRUE(box->putAll({{"event-work", work}, {"event-odd", odd}}).isOk());
  reopen();
  // A missing event or end gives the zero date, 1 January 1970, so the comparison fails instead of
  // dereferencing nothing. Rounding down to days drops any time of day.
  auto untilOf = [this](const char* id) {
    const auto event = events_->getEventByUniqueId(id);
    return event && event->untilDate ? std::chrono::floor<std::chrono::days>(*event->untilDate)
                                     : std::chrono::local_days{};
  };
  using std::chrono::local_days;

  setNow(2024, 3, 21);  // a day after the box was read
  events_->initCalendarEventService();
  EXPECT_EQ(untilOf("event-work"), local_days{ymd(2024, 3, 11)});
  // A counted rule of unknown kind ends today. An end of 20 March would mean that the value from
  // reading the box was kept.
  EXPECT_EQ(untilOf("event-odd"), local_days{ymd(2024, 3, 21)});

  // Sunday alone at rest: six working days make one week, to Sunday 10 March.
  EventTable::setRestDayLookup([](int weekday) { return weekday == 7; });
  // This load comes without reopening the box, so the ends worked out under the former rest days
  // must not be reused.
  events_->initCalendarEventService();
  // The lookup is static and would carry over into later tests. Ends already computed keep their
  // value, as the next check shows.
  EventTable::setRestDayLookup(nullptr);
  EXPECT_EQ(untilOf("event-work"), local_days{ymd(2024, 3, 10)});
}

// Of the three stored records just one is an active reminder: event-r2 is deleted and event-n is
// of type 1.
TEST_F(CalendarEventServiceTest, LoadSchedulesEveryActiveReminderOnceAfterTheMapIsComplete) {
  auto* box = HiveDb::eventTable();
  auto active = makeEvent("event-r1", 2, "Pills", "2024-03-01", R"({"FREQ":"DAILY"})");
  auto deleted = makeEvent("event-r2", 2, "Old pills", "2024-03-01", R"({"FREQ":"DAILY"})");
  deleted->ev_status = 2;
  auto normal = makeEvent("event-n", 1, "Walk", "2024-03-01", R"({"FREQ":"DAILY"})");
  ASSERT_TRUE(box->putAll({{"event-r1", active}, {"event-r2", deleted}, {"event-n", normal}}).isOk());
  reopen();
  // Stands for a reminder left over from an earlier session, which the load has to cancel.
  reminders_.scheduled.insert("event-of-before");

  events_->initCalendarEventService();
  // The add is logged before cancelAll but marked as queued, so it takes effect after the
  // clearing: event-of-before goes and event-r1 remains. The multiset would reveal a double
  // registration.
  EXPECT_EQ(reminders_.calls, (std::vector<std::string>{"add event-r1 queued", "cancelAll"}));
  EXPECT_EQ(reminders_.scheduled, (std::multiset<std::string>{"event-r1"}));
}

TEST_F(CalendarEventServiceTest, ReminderSchedulerFollowsSavesDeletesAndSignOut) {
  auto r = makeEvent("event-r", 2, "Pills", "2024-03-01", R"({"FREQ":"DAILY"})");
  events_->updateAndSaveEvent(r);
  // With both options off, the save reaches the box without touching the scheduler, which is why
  // the log below holds a single add.
  events_->updateAndSaveEvent(r, {.bReminder = false, .bUpdate = false});  // an upload reply
  events_->deleteEvent(r);
  EXPECT_EQ(reminders_.calls, (std::vector<std::string>{"add event-r", "remove event-r"}));

  events_->updateAndSaveEvent(makeEvent("event-s", 2, "Tea", "2024-03-01", R"({"FREQ":"DAILY"})"));
  ASSERT_EQ(reminders_.scheduled.count("event-s"), 1u);
  // Closing the service empties both the scheduler and the event map.
  events_->uninitCalendarEventService();
  EXPECT_TRUE(reminders_.scheduled.empty());
  EXPECT_TRUE(events_->getAllEvents(true).empty());
  EXPECT_EQ(SharedPref::box().get<bool>("special_countdown"), true);
}

// The last makeEvent argument is the sub-account: events a and b belong to 2, event c to 0.
TEST_F(CalendarEventServiceTest, DeleteBySubAccountSoftDeletesItsActiveEventsAndNotifiesOnce) {
  events_->updateAndSaveEvents({makeEvent("event-a", 1, "A", "2024-03-01", R"({"FREQ":"DAILY"})", 2),
                                makeEvent("event-b", 2, "B", "2024-03-01", R"({"FREQ":"DAILY"})", 2),
                                makeEvent("event-c", 1, "C", "2024-03-01", R"({"FREQ":"DAILY"})", 0)});
  // Connected after the batch save, so that the counter sees just the signal of the delete: one
  // for two deleted events.
  int updates = 0;
  events_->signalUpdate().connect([&updates] { ++updates; });
  events_->deleteEventsBySubAccount(2);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(idsOf(events_->getAllEvents()), std::vector<std::string>{"event-c"});
  EXPECT_EQ(events_->getEventByUniqueId("event-b")->ev_mtime, true);
  // Of the two deleted events only event-b is a reminder, so its removal is the last scheduler
  // call.
  EXPECT_EQ(reminders_.calls.back(), "remove event-b");
}

// Seen from 20 March the offsets are +1, +2 and +7 days, then -1 and -366. The records are saved
// out of order, so the result depends on sorting.
TEST_F(CalendarEventServiceTest, CountdownsUpcomingSoonestFirstThenPastMostRecentFirst) {
  setNow(2024, 3, 20, 10);
  const char* once = R"({"FREQ":"DAILY","COUNT":1})";
  events_->updateAndSaveEvents({makeEvent("last-year", 3, "a", "2023-03-20", once),
                                makeEvent("next-week", 3, "b", "2024-03-27", once),
                                makeEvent("yesterday", 3, "c", "2024-03-19", once),
                                makeEvent("tomorrow", 3, "d", "2024-03-21", once),
                                makeEvent("other-space", 3, "e", "2024-03-22", once, 7),
                                makeEvent("a-reminder", 2, "f", "2024-03-22", once)});
  EXPECT_EQ(idsOf(events_->getAllCountdowns()),
            (std::vector<std::string>{"tomorrow", "other-space", "next-week", "yesterday", "last-year"}));
  // Restricting to the current sub-account, 0, drops the event of sub-account 7 and keeps the
  // order of the rest.
  EXPECT_EQ(idsOf(events_->getAllCountdowns(/*onlySubAccount=*/true)),
            (std::vector<std::string>{"tomorrow", "next-week", "yesterday", "last-year"}));
  EXPECT_EQ(idsOf(events_->getAllNotifies()), std::vector<std::string>{"a-reminder"});
}

// The stored hash may carry an "aid:" or "iid:" mark or none, while the lookup takes the bare id.
TEST_F(CalendarEventServiceTest, SystemCalendarIdsMatchWithOrWithoutTheirMark) {
  auto withMark = makeEvent("event-1", 1, "Imported", "2024-03-01", R"({"FREQ":"DAILY"})");
  withMark->set_ev_info(R"({"SYSHASH":"aid:12345"})");
  auto bare = makeEvent("event-2", 1, "Imported too", "2024-03-01", R"({"FREQ":"DAILY"})");
  bare->set_ev_info(R"({"SYSHASH":"12345"})");
  auto marked = makeEvent("event-3", 1, "Other form", "2024-03-01", R"({"FREQ":"DAILY"})");
  marked->set_ev_info(R"({"SYSHASH":"iid:AB-9"})");
  events_->updateAndSaveEvents({withMark, bare, marked});

  // Both event-1 and event-2 match this id; the lookup is expected to return event-1, also after
  // its deletion.
  EXPECT_EQ(events_->getSysDataByHash("12345"), withMark);
  events_->deleteEvent(withMark);  // any status counts
  EXPECT_EQ(events_->getSysDataByHash("12345"), withMark);
  EXPECT_EQ(events_->getSysDataByHash("AB-9"), marked);
  EXPECT_FALSE(events_->isSysDataExist(""));
  // The mark is not stripped from the id asked for, so this finds nothing although event-1 stores
  // exactly this text.
  EXPECT_FALSE(events_->isSysDataExist("aid:12345"));
  EXPECT_FALSE(events_->isSysDataExist("999"));
}

}  // namespace
}  // namespace moravin::test
