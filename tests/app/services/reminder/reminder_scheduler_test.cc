// The reminder schedule on a fixed clock: when each slot rings, what a tick rings, when it
// wakes, and how edits, deletions, sleeps, restarts, removed dates, clocks set back and zone
// changes move it.
#include "services/reminder/reminder_scheduler.h"

#include <gtest/gtest.h>
#include <fmt/format.h>
#include <glibmm/main.h>

#include <algorithm>
#include <functional>

#include "reminder_fixture.h"
#include "support/fake_clock_watch.h"
#include "support/main_loop.h"
#include "services/calendar/calendar_event_helper.h"
#include "utils/date_util/day_clock.h"

namespace moravin {
namespace {

using test::Advance;
using test::kDaily;
using test::kOnce;
using test::localAt;
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

class ReminderSchedulerTest : public test::ReminderFixture {
 protected:
  // More reminders than a slice of the deal, all at 09:00 of 10 March, queued at 08:59:57
  // and not dealt yet; returns how many.
  std::size_t queueHeavyDeal() {
    const std::size_t count = 2 * ReminderScheduler::kDealSlice + 1;
    for (std::size_t i = 0; i < count; ++i) put("e" + std::to_string(i), "2026-03-10", kOnce, 9, 0, {{0, 9, 0}});
    clock_.set(localAt(2026, 3, 10, 8, 59, 57));
    start();
    for (std::size_t i = 0; i < count; ++i) scheduler_->addReminder("e" + std::to_string(i), false);
    scheduler_->cancelAllReminders();
    return count;
  }
};

// Now is Tuesday 2026-03-10 10:00 (Asia/Shanghai).
TEST_F(ReminderSchedulerTest, EachSlotRingsAtItsOwnMoment) {
  put("once-tomorrow", "2026-03-11", kOnce, 9, 0,
      {{0, std::nullopt, std::nullopt},  // on the day, no time: 08:00
       {-1, 9, 0},                       // the day before at 09:00: today 09:00 has passed
       {-1, 21, 30}});                   // the day before at 21:30: tonight
  put("daily", "2026-01-01", kDaily, 9, 0,
      {{-1, 9, 0},     // today's passed: the one for the day after tomorrow, tomorrow 09:00
       {0, 21, 30}});  // today's occurrence has passed, its reminder at 21:30 has not
  put("once-passed", "2026-03-09", kOnce, 9, 0, {{0, 9, 0}});
  start();
  load();
  EXPECT_EQ(plan(), (Strings{"daily#1 2026-03-10 21:30:00", "once-tomorrow#2 2026-03-10 21:30:00",
                             "once-tomorrow#0 2026-03-11 08:00:00", "daily#0 2026-03-11 09:00:00"}));
}

TEST_F(ReminderSchedulerTest, WindowEndsThirtyDaysAheadToTheMicrosecond) {
  put("edge", "2026-04-09", kOnce, 10, 0, {{0, 10, 0}});
  clock_.set(localAt(2026, 3, 10, 10));
  start();
  load();
  EXPECT_EQ(plan(), (Strings{"edge#0 2026-04-09 10:00:00"}));

  // A microsecond earlier the window ends a microsecond before the moment.
  clock_.set(localAt(2026, 3, 10, 10).subtract(std::chrono::microseconds(1)));
  restart();
  EXPECT_TRUE(plan().empty());
}

TEST_F(ReminderSchedulerTest, EditsAndDeletesChangeOnlyTheirOwnEntries) {
  auto a = put("a", "2026-03-12", kOnce, 9, 0, {{0, 9, 0}, {0, 9, 1}, {0, 9, 2}, {0, 9, 3}, {0, 9, 4}});
  put("b", "2026-03-12", kOnce, 9, 0, {{0, 9, 2}});
  start();
  load();
  EXPECT_EQ(plan().size(), 6u);

  // Five advances edited to two: slots 2 to 4 are gone.
  a->set_ev_reminder(R"({"h":9,"m":0,"list":[{"d":0,"h":9,"m":0},{"d":0,"h":9,"m":4}]})");
  scheduler_->addReminder("a", true);
  EXPECT_EQ(plan(), (Strings{"a#0 2026-03-12 09:00:00", "b#0 2026-03-12 09:02:00", "a#1 2026-03-12 09:04:00"}));

  // A new event (wherever the box puts it) leaves the others alone.
  put("c", "2026-03-12", kOnce, 9, 0, {{0, 9, 1}});
  scheduler_->addReminder("c", true);
  EXPECT_EQ(plan(), (Strings{"a#0 2026-03-12 09:00:00", "c#0 2026-03-12 09:01:00", "b#0 2026-03-12 09:02:00",
                             "a#1 2026-03-12 09:04:00"}));

  a->ev_status = 2;
  scheduler_->removeReminder("a");
  EXPECT_EQ(plan(), (Strings{"c#0 2026-03-12 09:01:00", "b#0 2026-03-12 09:02:00"}));
  // A save of the deleted event schedules nothing either.
  scheduler_->addReminder("a", true);
  EXPECT_EQ(plan().size(), 2u);
  EXPECT_EQ(tickAt(localAt(2026, 3, 12, 9, 5)), (Strings{"c", "b"}));
}

TEST_F(ReminderSchedulerTest, EventsThatCannotRingAreNotScheduled) {
  auto broken = put("unreadable", "2026-03-12", kOnce, 9, 0, {{0, 9, 0}});
  broken->set_ev_recurrence("not a rule");
  put("unknown-freq", "2026-03-12", {{"FREQ", "FORTNIGHTLY"}}, 9, 0, {{0, 9, 0}});
  auto countdown = put("countdown", "2026-03-12", kOnce, 9, 0, {{0, 9, 0}});
  countdown->ev_type = 3;
  put("no-advances", "2026-03-12", kOnce, 9, 0, {});
  start();
  load();
  scheduler_->addReminder("missing", true);
  EXPECT_TRUE(plan().empty());
}

TEST_F(ReminderSchedulerTest, RemovedDatesNeverRing) {
  auto e = put("daily", "2026-01-01", kDaily, 9, 0, {{0, 9, 0}});
  e->set_ev_info(R"({"DELDATE":"20260311,20260312"})");
  start();
  load();
  EXPECT_EQ(plan(), (Strings{"daily#0 2026-03-13 09:00:00"}));
}

TEST_F(ReminderSchedulerTest, ATickRingsEverythingDueSinceThePreviousOne) {
  put("nine", "2026-03-11", kOnce, 9, 0, {{0, 9, 0}});
  put("daily", "2026-01-01", kDaily, 9, 0, {{0, 8, 0}, {0, 9, 0}});
  start();
  load();
  EXPECT_TRUE(tickAt(localAt(2026, 3, 11, 7, 59, 59)).empty());
  // The 08:00 tick is two seconds late: the reminder still rings.
  EXPECT_EQ(tickAt(localAt(2026, 3, 11, 8, 0, 2)), (Strings{"daily"}));
  // Three hours asleep across 09:00: each event rings once, in the order of their moments.
  EXPECT_EQ(tickAt(localAt(2026, 3, 11, 11, 0, 0)), (Strings{"daily", "nine"}));
  EXPECT_TRUE(tickAt(localAt(2026, 3, 11, 11, 0, 1)).empty());
  // The one-off event is done; the daily one rings again tomorrow.
  EXPECT_EQ(plan(), (Strings{"daily#0 2026-03-12 08:00:00", "daily#1 2026-03-12 09:00:00"}));
}

TEST_F(ReminderSchedulerTest, AMomentMoreThanADayLateIsDropped) {
  put("once", "2026-03-11", kOnce, 9, 0, {{0, 9, 0}});
  start();
  load();
  EXPECT_TRUE(tickAt(localAt(2026, 3, 12, 9, 0, 1)).empty());
  EXPECT_TRUE(plan().empty());
}

TEST_F(ReminderSchedulerTest, RestartsRingWhatWasMissedOnceAndRepeatNothing) {
  put("daily", "2026-01-01", kDaily, 9, 0, {{0, 9, 0}, {0, 9, 5}});
  // A first start shows nothing old.
  clock_.set(localAt(2026, 3, 10, 9, 3));
  start();
  load();
  EXPECT_TRUE(tickAt(localAt(2026, 3, 10, 9, 3, 1)).empty());

  // Closed from 09:04 to 09:14: the 09:05 reminder rings at the start, once.
  clock_.set(localAt(2026, 3, 10, 9, 4));
  scheduler_->onClose();
  clock_.set(localAt(2026, 3, 10, 9, 14));
  restart();
  EXPECT_EQ(tickAt(localAt(2026, 3, 10, 9, 14, 1)), (Strings{"daily"}));
  restart();
  EXPECT_TRUE(tickAt(localAt(2026, 3, 10, 9, 15)).empty());

  // Closed for two days: only the reminders of the last 24 hours ring, together once.
  clock_.set(localAt(2026, 3, 12, 9, 3));
  restart();
  EXPECT_EQ(tickAt(localAt(2026, 3, 12, 9, 3, 1)), (Strings{"daily"}));
  restart();
  EXPECT_TRUE(tickAt(localAt(2026, 3, 12, 9, 3, 2)).empty());
  EXPECT_EQ(plan(), (Strings{"daily#1 2026-03-12 09:05:00", "daily#0 2026-03-13 09:00:00"}));
}

// The wall clock is corrected backwards while the program runs (10:30 to 10:00): what counts
// as handled goes back with it, so a reminder made or synced in for the half hour between
// rings when the clock reaches it, and one that already rang in that half hour rings no more,
// also after a restart. However the set-back is first seen.
TEST_F(ReminderSchedulerTest, AClockSetBackDisarmsNothingAndRepeatsNothing) {
  struct Way {
    const char* name;
    std::function<void()> notice;
  };
  const Way kWays[] = {
      {"at the next wake", [this] { EXPECT_TRUE(tickAt(localAt(2026, 3, 10, 10, 0)).empty()); }},
      {"told by the day clock",
       [this] {
         clock_.set(localAt(2026, 3, 10, 10, 0));
         scheduler_->clockChanged();
       }},
      {"by the save itself", [this] { clock_.set(localAt(2026, 3, 10, 10, 0)); }},
  };
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    events_.clear();
    stored_.reset();
    storedRung_.reset();
    put("rang", "2026-03-10", kOnce, 10, 10, {{0, 10, 10}});
    put("daily", "2026-01-01", kDaily, 10, 20, {{0, 10, 20}});
    clock_.set(localAt(2026, 3, 10, 10));
    start();
    load();
    EXPECT_EQ(tickAt(localAt(2026, 3, 10, 10, 10)), (Strings{"rang"}));
    EXPECT_EQ(tickAt(localAt(2026, 3, 10, 10, 20)), (Strings{"daily"}));
    EXPECT_TRUE(tickAt(localAt(2026, 3, 10, 10, 30)).empty());

    way.notice();
    put("made", "2026-03-10", kOnce, 10, 12, {{0, 10, 12}});  // the day card, for a time before 10:30
    scheduler_->addReminder("made", true);
    put("synced", "2026-03-10", kOnce, 10, 15, {{0, 10, 15}});  // from another device, as a sync saves it
    scheduler_->addReminder("synced", true);
    EXPECT_EQ(notifier_->shown.size(), 2u) << "the set-back rang nothing";
    EXPECT_TRUE(tickAt(localAt(2026, 3, 10, 10, 10)).empty()) << "rang before the set-back";
    EXPECT_EQ(tickAt(localAt(2026, 3, 10, 10, 12)), (Strings{"made"}));
    EXPECT_EQ(tickAt(localAt(2026, 3, 10, 10, 15)), (Strings{"synced"}));
    scheduler_->onClose();
    clock_.set(localAt(2026, 3, 10, 10, 17));
    restart();
    EXPECT_TRUE(tickAt(localAt(2026, 3, 10, 10, 20)).empty()) << "today's daily reminder rang before the set-back";
    EXPECT_TRUE(tickAt(localAt(2026, 3, 10, 10, 40)).empty()) << "past the old reading nothing rings again";
    EXPECT_EQ(tickAt(localAt(2026, 3, 11, 10, 20)), (Strings{"daily"}));
  }
}

// What rang is remembered for two days, so a daily reminder keeps only the last few; a
// record that cannot be read starts empty and costs no reminder.
TEST_F(ReminderSchedulerTest, WhatRangIsRememberedBrieflyAndAnUnreadableRecordIsNoHarm) {
  put("daily", "2026-01-01", kDaily, 9, 0, {{0, 9, 0}, {0, 9, 30}});
  for (const char* bad : {"not a list", R"([["daily", 9, 0], ["daily", 0, "x"], 7])"}) {
    SCOPED_TRACE(bad);
    storedRung_ = bad;
    stored_.reset();
    clock_.set(localAt(2026, 3, 10, 8));
    start();
    load();
    EXPECT_EQ(scheduler_->rungCount(), 0u);
    EXPECT_EQ(tickAt(localAt(2026, 3, 10, 9)), (Strings{"daily"}));
  }
  for (int day = 11; day <= 20; ++day) {
    EXPECT_EQ(tickAt(localAt(2026, 3, day, 9)), (Strings{"daily"}));
    EXPECT_EQ(tickAt(localAt(2026, 3, day, 9, 30)), (Strings{"daily"}));
  }
  EXPECT_EQ(scheduler_->rungCount(), 5u);  // 18 March 09:30 to 20 March 09:30
  restart();
  EXPECT_EQ(scheduler_->rungCount(), 5u) << "kept across a restart";
}

// The program's timer: a moment passed while the events loaded rings from it with no tick
// called, and so does one the day clock reports passed by a jump.
TEST_F(ReminderSchedulerTest, TheTimerRingsWhatIsDue) {
  put("nine", "2026-03-10", kOnce, 9, 0, {{0, 9, 0}});
  put("noon", "2026-03-10", kOnce, 12, 0, {{0, 12, 0}});
  stored_ = localAt(2026, 3, 10, 8, 59).microsecondsSinceEpoch();  // the last run's
  clock_.set(localAt(2026, 3, 10, 9, 0, 5));
  startTimer_ = true;
  start();
  scheduler_->onInit();
  load();
  ASSERT_TRUE(test::pumpUntil([this] { return notifier_->shown.size() == 1; }));
  EXPECT_EQ(notifier_->shown[0].body, "nine");
  clock_.set(localAt(2026, 3, 10, 15));  // three hours ahead at once
  scheduler_->clockChanged();
  ASSERT_EQ(notifier_->shown.size(), 2u);
  EXPECT_EQ(notifier_->shown[1].body, "noon");
  scheduler_->onClose();
}

// Idle for ten minutes across midnight with one reminder due: the scheduler wakes at that
// reminder's moment and at midnight (a new day brings moments into the window), and at
// nothing else; a clock that moves meanwhile is the day clock's to tell.
TEST_F(ReminderSchedulerTest, AnIdleSchedulerWakesOnlyForWhatIsDueAndMidnight) {
  put("late", "2026-03-10", kOnce, 23, 58, {{0, 23, 58}});
  clock_.set(localAt(2026, 3, 10, 23, 55, 0).add(std::chrono::milliseconds(250)));
  start();
  load();
  const DateTime end = clock_.now().add(std::chrono::minutes(10));
  std::vector<std::string> wakes;
  std::vector<std::string> rang;
  for (DateTime at = clock_.now().add(scheduler_->nextWake()); at.isBefore(end);
       at = at.add(scheduler_->nextWake())) {
    wakes.push_back(at.toString());
    for (const std::string& shown : tickAt(at)) rang.push_back(shown + " " + at.toString());
  }
  EXPECT_EQ(wakes, (Strings{"2026-03-10 23:58:00.000000", "2026-03-11 00:00:00.000000"}));
  EXPECT_EQ(rang, (Strings{"late 2026-03-10 23:58:00.000000"}));
  EXPECT_EQ(scheduler_->nextWake(), std::chrono::hours(24))
      << "woken at midnight with nothing planned: the next wake is the next midnight";
}

// A clock moved across days before any wake saw it: the next wake comes at once and plans
// the day it reads, however far away the planned day's midnight lies.
TEST_F(ReminderSchedulerTest, AClockMovedAcrossDaysWakesAtOnce) {
  put("nine", "2026-01-01", kDaily, 9, 0, {{0, 9, 0}});
  for (const DateTime& moved : {localAt(2025, 3, 10, 10), localAt(2026, 3, 12, 10)}) {
    SCOPED_TRACE(moved.toString());
    clock_.set(localAt(2026, 3, 10, 10));
    stored_.reset();
    start();
    load();
    clock_.set(moved);
    EXPECT_EQ(scheduler_->nextWake(), std::chrono::milliseconds(0));
    scheduler_->tick();
    EXPECT_EQ(scheduler_->nextWake(), std::chrono::hours(14)) << "until midnight";
  }
}

// As the program wires them: the day clock, told by the system of a resume or of a clock set
// forward, tells the scheduler, which rings what passed at once; neither waits for a look of
// its own. The 09:00 reminder passes during a suspend, the 15:00 one in a clock set forward.
TEST_F(ReminderSchedulerTest, AResumeOrAClockSetToldByTheSystemRingsWhatPassedAtOnce) {
  put("nine", "2026-03-11", kOnce, 9, 0, {{0, 9, 0}});
  put("three", "2026-03-11", kOnce, 15, 0, {{0, 15, 0}});
  clock_.set(localAt(2026, 3, 10, 23, 30));
  start();
  load();
  std::int64_t monotonic = 0;
  auto owned = std::make_unique<test::FakeClockWatch>();
  test::FakeClockWatch& watch = *owned;
  DayClock day(clock_, [&monotonic] { return monotonic; }, std::move(owned));
  scheduler_->followDayClock(day);
  day.start();
  ASSERT_FALSE(day.looksPeriodically());

  clock_.set(localAt(2026, 3, 11, 9, 10));  // the monotonic clock stood still meanwhile
  watch.tell(ClockWatch::Cause::resumed);
  EXPECT_EQ(day.today(), 2026y / std::chrono::March / 11d);
  ASSERT_EQ(notifier_->shown.size(), 1u);
  EXPECT_EQ(notifier_->shown[0].body, "nine");

  clock_.set(localAt(2026, 3, 11, 16));
  watch.tell(ClockWatch::Cause::clockSet);
  ASSERT_EQ(notifier_->shown.size(), 2u);
  EXPECT_EQ(notifier_->shown[1].body, "three");
  day.stop();
}

// A slow start: the timer ticks and the clock passes 09:00 before the event service has
// loaded the events. The 09:00 reminder rings at the first tick after the load, once,
// whether the last run left a handled instant or this is the first run.
TEST_F(ReminderSchedulerTest, AMomentPassedWhileStartingRingsAfterTheLoad) {
  for (const bool firstRun : {false, true}) {
    SCOPED_TRACE(firstRun ? "first run" : "handled up to 08:59 by the last run");
    events_.clear();
    put("nine", "2026-03-10", kOnce, 9, 0, {{0, 9, 0}});
    stored_ = firstRun ? std::nullopt : std::optional(localAt(2026, 3, 10, 8, 59).microsecondsSinceEpoch());
    storedRung_.reset();  // the first pass rang "nine"; each pass starts from its own store
    clock_.set(localAt(2026, 3, 10, 8, 59, 57));
    start();
    EXPECT_TRUE(tickAt(localAt(2026, 3, 10, 8, 59, 58)).empty());
    EXPECT_TRUE(tickAt(localAt(2026, 3, 10, 9, 0, 20)).empty());  // still starting: nothing loaded
    clock_.set(localAt(2026, 3, 10, 9, 0, 21));
    load();
    EXPECT_EQ(tickAt(localAt(2026, 3, 10, 9, 0, 22)), (Strings{"nine"}));
    EXPECT_TRUE(tickAt(localAt(2026, 3, 10, 9, 0, 23)).empty());
    scheduler_->onClose();
    restart();
    EXPECT_TRUE(tickAt(localAt(2026, 3, 10, 9, 0, 30)).empty()) << "rung once, not again after a restart";
  }
}

// The event service deals a load's queue once the main loop is idle. Ticks before that
// ring nothing and pass over nothing: at the first load, and at a reload, whose schedule
// was emptied meanwhile.
TEST_F(ReminderSchedulerTest, ADealLeftForTheIdleLoopMissesNothing) {
  auto loadSoon = [this] {
    for (const auto& [id, e] : events_) scheduler_->addReminder(id, false);
    scheduler_->cancelAllReminders();
    scheduler_->dealReminderQueueSoon();
  };
  put("nine", "2026-03-10", kOnce, 9, 0, {{0, 9, 0}});
  clock_.set(localAt(2026, 3, 10, 8, 59, 57));
  start();
  loadSoon();
  EXPECT_TRUE(tickAt(localAt(2026, 3, 10, 9, 0, 20)).empty());  // passed while the window was drawn
  ASSERT_TRUE(test::pumpUntil([this] { return !plan().empty(); }));
  EXPECT_EQ(tickAt(localAt(2026, 3, 10, 9, 0, 21)), (Strings{"nine"}));

  put("ten", "2026-03-10", kOnce, 9, 1, {{0, 9, 1}});
  loadSoon();
  EXPECT_TRUE(plan().empty());
  EXPECT_TRUE(tickAt(localAt(2026, 3, 10, 9, 1, 5)).empty());
  ASSERT_TRUE(test::pumpUntil([this] { return !plan().empty(); }));
  EXPECT_EQ(tickAt(localAt(2026, 3, 10, 9, 1, 6)), (Strings{"ten"}));
}

// A heavy load's deal goes over several idle turns, so a frame or a timer due meanwhile
// runs between them; ticks pass over nothing until the last turn, then ring what passed.
TEST_F(ReminderSchedulerTest, AHeavyDealIsDealtOverSeveralTurnsAndMissesNothing) {
  const std::size_t kCount = queueHeavyDeal();
  scheduler_->dealReminderQueueSoon();
  // A timer due during the deal: the turn after the first slice runs it.
  std::size_t plannedWhenTimerRan = 0;
  bool timerRan = false;
  ASSERT_TRUE(test::pumpUntil([&] { return !plan().empty(); }));
  Glib::signal_timeout().connect_once(
      [&] {
        timerRan = true;
        plannedWhenTimerRan = plan().size();
      },
      0);
  EXPECT_TRUE(tickAt(localAt(2026, 3, 10, 9, 0, 20)).empty()) << "a tick during the deal rings nothing yet";
  ASSERT_TRUE(test::pumpUntil([&] { return timerRan; }));
  EXPECT_LT(plannedWhenTimerRan, kCount) << "the timer waited for the whole deal";
  ASSERT_TRUE(test::pumpUntil([&] { return plan().size() == kCount; }));
  EXPECT_EQ(tickAt(localAt(2026, 3, 10, 9, 0, 21)).size(), kCount) << "what passed during the deal rings after it";
}

TEST_F(ReminderSchedulerTest, ARunOfDefaultIdlesDoesNotHoldTheDeal) {
  // Work that goes on in default-priority idles (an import's stretches, a tab's card
  // slices) for as long as it likes: the deal, and so the ringing, goes on beside it.
  const std::size_t kCount = queueHeavyDeal();
  constexpr int kBusyTurns = 20000;
  int busyTurns = 0;
  bool busy = true;
  Glib::signal_idle().connect([&] {
    ++busyTurns;
    busy = busyTurns < kBusyTurns && plan().size() < kCount;
    return busy;
  });
  scheduler_->dealReminderQueueSoon();
  ASSERT_TRUE(test::pumpUntil([&] { return !busy; }));
  EXPECT_EQ(plan().size(), kCount);
  EXPECT_LT(busyTurns, kBusyTurns) << "the deal waited for the run of idles to end";
}

// The last wake may have come long before an edit: a reminder made at 10:05:20 for
// 10:05 does not ring, now or after a restart, while one planned for 10:05 before still does.
TEST_F(ReminderSchedulerTest, AnEditAfterAMomentPassedDoesNotRingItAfterARestart) {
  put("early", "2026-03-10", kOnce, 10, 1, {{0, 10, 1}});
  put("due", "2026-03-10", kOnce, 10, 5, {{0, 10, 5}});
  start();
  load();
  EXPECT_EQ(tickAt(localAt(2026, 3, 10, 10, 1)), (Strings{"early"}));
  EXPECT_TRUE(tickAt(localAt(2026, 3, 10, 10, 4, 30)).empty());
  clock_.set(localAt(2026, 3, 10, 10, 5, 20));
  put("late", "2026-03-10", kOnce, 10, 5, {{0, 10, 5}});  // made at 10:05:20 for 10:05
  scheduler_->addReminder("late", true);
  tickAt(localAt(2026, 3, 10, 10, 5, 21));
  ASSERT_EQ(notifier_->shown.size(), 2u);
  EXPECT_EQ(notifier_->shown[1].body, "due");
  clock_.set(localAt(2026, 3, 10, 10, 30));
  restart();
  EXPECT_TRUE(tickAt(localAt(2026, 3, 10, 10, 30, 1)).empty());
}

TEST_F(ReminderSchedulerTest, AYearlyEventEntersTheWindowOnALaterDay) {
  put("yearly", "2025-04-20", {{"FREQ", "YEARLY"}, {"BYMONTH", 4}, {"BYMONTHDAY", 20}}, 9, 0, {{0, 9, 0}});
  start();
  load();
  EXPECT_TRUE(plan().empty());
  EXPECT_TRUE(tickAt(localAt(2026, 3, 21, 0, 0, 1)).empty());  // 30 days before the 20th at 00:00:01
  EXPECT_TRUE(plan().empty());
  EXPECT_TRUE(tickAt(localAt(2026, 3, 22, 0, 0, 1)).empty());
  EXPECT_EQ(plan(), (Strings{"yearly#0 2026-04-20 09:00:00"}));
  EXPECT_EQ(tickAt(localAt(2026, 4, 20, 9, 0, 0)), (Strings{"yearly"}));
  EXPECT_TRUE(plan().empty());  // next year is beyond the window
}

TEST_F(ReminderSchedulerTest, NotificationCarriesTitlePlainBodyIconAndOneIdPerEvent) {
  const std::string id = "event-20260301-083000-123-0";
  put(id, "2026-01-01", kDaily, 9, 0, {{0, 9, 0}}, "  <font color=\"#FF0000\">[+][id:0310100000123]Buy milk</font>\n ");
  start();
  load();
  ASSERT_EQ(tickAt(localAt(2026, 3, 11, 9)).size(), 1u);
  ASSERT_EQ(tickAt(localAt(2026, 3, 12, 9)).size(), 1u);
  ASSERT_EQ(notifier_->shown.size(), 2u);
  const ReminderNotification& n = notifier_->shown[0];
  EXPECT_EQ(n.title, "Moravin");
  EXPECT_EQ(n.body, "Buy milk");
  EXPECT_EQ(n.iconPath, "/icons/app_login_logo.png");
  EXPECT_EQ(n.timeoutMs, 15000);
  EXPECT_NE(n.id, 0);
  EXPECT_EQ(notifier_->shown[1].id, n.id);
}

// Events imported together are made within one second: their ids differ only in the
// milliseconds, and each still rings in a notification of its own.
TEST_F(ReminderSchedulerTest, IdsDifferingOnlyInMillisecondsKeepTheirOwnNotifications) {
  const std::string a = "event-20260301-083000-123-0";
  const std::string b = "event-20260301-083000-456-0";
  const std::string odd = "imported";  // not in the usual form
  put(a, "2026-03-11", kOnce, 9, 0, {{0, 9, 0}}, "Standup");
  put(b, "2026-03-11", kOnce, 9, 0, {{0, 9, 0}}, "Review");
  put(odd, "2026-03-11", kOnce, 9, 0, {{0, 9, 0}}, "Lunch");
  start();
  load();
  ASSERT_EQ(tickAt(localAt(2026, 3, 11, 9)).size(), 3u);
  const auto& shown = notifier_->shown;
  EXPECT_NE(shown[0].id, shown[1].id);
  EXPECT_NE(shown[0].id, shown[2].id);
  EXPECT_NE(shown[1].id, shown[2].id);
}

// Daylight saving: 09:00 stays 09:00, a moment in the skipped hour rings after the skip, one
// in the repeated hour once.
struct DstCase {
  const char* zone;
  DateTime (*springDay)();  // the day the clocks go forward, 00:00
  int skippedHour;
  DateTime (*autumnDay)();
  int repeatedHour;
};

class ReminderSchedulerDst : public test::ReminderFixture, public ::testing::WithParamInterface<DstCase> {
 protected:
  ReminderSchedulerDst() : ReminderFixture(GetParam().zone) {}
};

TEST_P(ReminderSchedulerDst, WallTimesHoldAcrossTheChanges) {
  const DstCase& c = GetParam();
  const DateTime spring = c.springDay();
  const DateTime autumn = c.autumnDay();
  const auto on = [](const DateTime& day, int h, int m = 0, int s = 0) {
    return localAt(day.year(), day.month(), day.day(), h, m, s);
  };
  put("nine", "2026-01-01", kDaily, 9, 0, {{0, 9, 0}});
  put("night", "2026-01-01", kDaily, c.skippedHour, 30, {{0, c.skippedHour, 30}});
  clock_.set(spring.subtract(std::chrono::hours(14)));  // the day before, 10:00
  start();
  load();
  EXPECT_TRUE(tickAt(on(spring, c.skippedHour - 1, 59, 59)).empty());
  // The wall clock jumps from the skipped hour's start to the next hour: 02:30 never
  // shows, its reminder rings half an hour after the jump.
  EXPECT_TRUE(tickAt(on(spring, c.skippedHour + 1, 29, 59)).empty());
  EXPECT_EQ(tickAt(on(spring, c.skippedHour + 1, 30)), (Strings{"night"}));
  EXPECT_TRUE(tickAt(on(spring, 8, 59, 59)).empty());
  EXPECT_EQ(tickAt(on(spring, 9)), (Strings{"nine"}));

  // Autumn: the repeated half hour rings at its first pass only.
  events_.erase("night");
  put("night", "2026-01-01", kDaily, c.repeatedHour, 30, {{0, c.repeatedHour, 30}});
  clock_.set(autumn.subtract(std::chrono::hours(14)));
  restart();
  tickAt(autumn.subtract(std::chrono::hours(14)).add(std::chrono::seconds(1)));  // the last day's catch-up
  const DateTime firstPass = on(autumn, c.repeatedHour, 30);
  EXPECT_TRUE(tickAt(firstPass.subtract(std::chrono::seconds(1))).empty());
  EXPECT_EQ(tickAt(firstPass), (Strings{"night"}));
  EXPECT_TRUE(tickAt(firstPass.add(std::chrono::hours(1))).empty());  // the same wall time again
  EXPECT_TRUE(tickAt(on(autumn, 8, 59, 59)).empty());
  EXPECT_EQ(tickAt(on(autumn, 9)), (Strings{"nine"}));
}

// A reminder made during the second pass of the repeated hour (01:05 standard time in New
// York, 02:05 in Berlin) for later in that hour rings at that wall time's second pass, once.
TEST_P(ReminderSchedulerDst, AReminderMadeInTheRepeatedHourRingsAtItsSecondPass) {
  const DstCase& c = GetParam();
  const DateTime autumn = c.autumnDay();
  const auto secondPass = [&](int m, int s = 0) {
    return localAt(autumn.year(), autumn.month(), autumn.day(), c.repeatedHour, m, s).add(std::chrono::hours(1));
  };
  clock_.set(secondPass(5));
  start();
  load();
  const std::string day = fmt::format("{:04}-{:02}-{:02}", autumn.year(), autumn.month(), autumn.day());
  put("later", day, kOnce, c.repeatedHour, 15, {{0, c.repeatedHour, 15}});
  scheduler_->addReminder("later", true);
  EXPECT_TRUE(tickAt(secondPass(14, 59)).empty());
  EXPECT_EQ(tickAt(secondPass(15)), (Strings{"later"}));
  EXPECT_TRUE(tickAt(secondPass(16)).empty());
  scheduler_->onClose();
  restart();
  EXPECT_TRUE(tickAt(secondPass(17)).empty()) << "rung once, not again after a restart";
}

INSTANTIATE_TEST_SUITE_P(
    Zones, ReminderSchedulerDst,
    ::testing::Values(DstCase{"Europe/Berlin", [] { return localAt(2026, 3, 29); }, 2,
                              [] { return localAt(2026, 10, 25); }, 2},
                      DstCase{"America/New_York", [] { return localAt(2026, 3, 8); }, 2,
                              [] { return localAt(2026, 11, 1); }, 1}),
    [](const auto& info) { return std::string(info.param.zone[0] == 'E' ? "Berlin" : "NewYork"); });

TEST_F(ReminderSchedulerTest, AZoneChangeKeepsTheWallTime) {
  put("nine", "2026-01-01", kDaily, 9, 0, {{0, 9, 0}});
  start();
  load();
  EXPECT_EQ(plan(), (Strings{"nine#0 2026-03-11 09:00:00"}));
  const std::int64_t shanghaiNine = scheduler_->planned()[0].at;
  const DateTime evening = localAt(2026, 3, 10, 18);
  EXPECT_TRUE(tickAt(evening).empty());
  {
    // The desktop moves to Berlin at 18:00 Shanghai time (11:00 in Berlin).
    test::ScopedTimeZone berlin("Europe/Berlin");
    EXPECT_TRUE(tickAt(evening.add(std::chrono::seconds(1))).empty());
    // Shanghai's 09:00 is 02:00 in Berlin: nothing rings then.
    EXPECT_TRUE(tickAt(DateTime::fromMicrosecondsSinceEpoch(shanghaiNine)).empty());
    ASSERT_EQ(plan(), (Strings{"nine#0 2026-03-11 09:00:00"}));
    EXPECT_EQ(scheduler_->planned()[0].at - shanghaiNine, std::int64_t{7} * 3600 * 1'000'000);
    EXPECT_EQ(tickAt(localAt(2026, 3, 11, 9)), (Strings{"nine"}));
  }
}

// The zone changes under the running program, as the day clock tells it. Going east the wall
// clock leaps past wall times that were still ahead: each of them rings once when the change
// is noticed. Going west the wall clock falls back over wall times that already rang: none
// rings twice, and one not rung yet rings at its wall time in the new zone. Reminders: a daily
// one at 07:30, one-off ones at 09:00 and 16:00 on 10 March.
TEST_F(ReminderSchedulerTest, AZoneChangeRingsTheWallTimesItSkipsOnceAndNoneTwice) {
  struct Step {
    int day, h, m;
    Strings rings;
  };
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    std::vector<Step> before;  // wall times in `from` on 10 March, the last one the change
    Strings atNotice;          // what rings when the change is noticed a second later
    std::vector<Step> after;   // wall times in `to`
  };
  const Case kCases[] = {
      {"east: Berlin to Shanghai at 07:55, seven hours skipped",
       "Europe/Berlin",
       "Asia/Shanghai",
       {{10, 7, 30, {"seven"}}, {10, 7, 55, {}}},
       {"nine"},
       {{10, 15, 59, {}}, {10, 16, 0, {"late"}}, {11, 7, 30, {"seven"}}, {11, 9, 0, {}}}},
      {"east across a whole day: Honolulu to Kiritimati at 07:55",
       "Pacific/Honolulu",
       "Pacific/Kiritimati",
       {{10, 7, 30, {"seven"}}, {10, 7, 55, {}}},
       {"nine", "late", "seven"},
       {{11, 16, 0, {}}, {12, 7, 30, {"seven"}}}},
      {"west: Shanghai to Berlin at 14:55, seven hours again",
       "Asia/Shanghai",
       "Europe/Berlin",
       {{10, 7, 30, {"seven"}}, {10, 9, 0, {"nine"}}, {10, 14, 55, {}}},
       {},
       {{10, 9, 0, {}}, {10, 15, 59, {}}, {10, 16, 0, {"late"}}, {11, 7, 30, {"seven"}}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    stored_.reset();
    storedRung_.reset();
    put("seven", "2026-01-01", kDaily, 7, 30, {{0, 7, 30}});
    put("nine", "2026-03-10", kOnce, 9, 0, {{0, 9, 0}});
    put("late", "2026-03-10", kOnce, 16, 0, {{0, 16, 0}});
    test::ScopedTimeZone from(c.from);
    clock_.set(localAt(2026, 3, 10, 7));
    start();
    load();
    for (const Step& s : c.before) EXPECT_EQ(tickAt(localAt(2026, 3, s.day, s.h, s.m)), s.rings);
    const DateTime change = clock_.now().add(std::chrono::seconds(1));
    {
      test::ScopedTimeZone to(c.to);
      clock_.set(change);
      const std::size_t shown = notifier_->shown.size();
      scheduler_->clockChanged();
      Strings rang;
      for (std::size_t i = shown; i < notifier_->shown.size(); ++i) rang.push_back(notifier_->shown[i].body);
      EXPECT_EQ(rang, c.atNotice);
      EXPECT_TRUE(tickAt(change.add(std::chrono::seconds(1))).empty()) << "rung once";
      scheduler_->onClose();
      restart();
      EXPECT_TRUE(tickAt(change.add(std::chrono::seconds(2))).empty()) << "not again after a restart";
      for (const Step& s : c.after) {
        SCOPED_TRACE(fmt::format("{} {:02}:{:02}", s.day, s.h, s.m));
        EXPECT_EQ(tickAt(localAt(2026, 3, s.day, s.h, s.m)), s.rings);
      }
    }
    scheduler_.reset();
  }
}

}  // namespace
}  // namespace moravin
