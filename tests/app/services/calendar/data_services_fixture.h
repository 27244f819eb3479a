// Shared set-up of the data-service tests: record boxes in a temporary folder, a pinned
// clock for the services, the records and the line markup, and fakes for the account
// state, the calendar settings and the reminder scheduler.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/calendar/calendar_account.h"
#include "services/calendar/calendar_data_context.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/calendar_note_service.h"
#include "services/calendar/usermodel/record_clock.h"
#include "services/reminder/reminder_service.h"
#include "services/calendar/usermodel/hive_db.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/temp_home.h"
#include "utils/date_util/clock.h"
#include "utils/date_util/workday_tables.h"
#include "utils/markdown/mark_down_env.h"
#include "utils/solarlunar/lunar_solar_converter.h"

namespace moravin::test {

// Runs the real event, item and note services over real record boxes, with only their surroundings
// faked. The fakes expose their state as public fields, so a test sets the account, sort flag or
// workday tables directly and the services see it at their next call. DataServicesTest opens the
// boxes, points every clock at one pinned time and then builds the services. It takes them down in
// reverse, because the services work on the open boxes. The reminder fake asks the event service
// whether an id still has an event.
class FakeCalendarAccount final : public CalendarAccount {
 public:
  bool signedIn = false;
  std::string owner;
  std::int64_t current = 0;
  std::vector<std::int64_t> ids;

  void signIn(std::string ownerId) {
    signedIn = true;
    owner = std::move(ownerId);
  }
  [[nodiscard]] bool isSignedIn() const override { return signedIn; }
  // The owner is hidden while signed out, so clearing signedIn is enough to sign out even though
  // the field keeps its value.
  [[nodiscard]] std::string syncUMid() const override { return signedIn ? owner : std::string(); }
  [[nodiscard]] std::int64_t currentSubAccount() const override { return current; }
  [[nodiscard]] std::vector<std::int64_t> subAccountIds() const override { return ids; }
};

// Fakes only the sort flag. Workday tables start as default ones that a test can fill, and lunar
// dates come from the real converter.
class FakeCalendarDataContext final : public CalendarDataContext {
 public:
  bool completeSort = true;
  std::shared_ptr<WorkdayTables> tables = std::make_shared<WorkdayTables>();

  [[nodiscard]] bool cellCompleteSort() const override { return completeSort; }
  // Returns the shared tables themselves, so entries a test adds later are visible to a service
  // that already holds the pointer.
  [[nodiscard]] std::shared_ptr<const WorkdaySource> workdays() const override { return tables; }
  [[nodiscard]] LunarLookup lunar() const override {
    return [](std::chrono::year_month_day d) { return LunarSolarConverter::solarToLunar(d); };
  }
};

// Keeps the queues the way the scheduler does and records every call; what is
// "scheduled" is the set of ids dealt while an event existed for them.
class FakeReminderService final : public ReminderService {
 public:
  std::vector<std::string> calls;
  std::vector<std::string> addQueue;
  std::multiset<std::string> scheduled;  // a multiset shows an id scheduled twice
  // Accepts every id until the fixture replaces it with a lookup in the event service.
  std::function<bool(const std::string&)> eventExists = [](const std::string&) { return true; };

  // With deal false the id only waits in addQueue and the log line ends in " queued". Nothing is
  // scheduled until the queue is dealt.
  void addReminder(const std::string& id, bool deal) override {
    calls.push_back("add " + id + (deal ? "" : " queued"));
    addQueue.push_back(id);
    if (deal) dealReminderQueue();
  }
  // Erasing by value takes out every copy of the id. An id still waiting in addQueue stays there,
  // and the next deal decides it by whether its event exists.
  void removeReminder(const std::string& id) override {
    calls.push_back("remove " + id);
    scheduled.erase(id);
  }
  // Each id is erased before it may be inserted again, so a queue of a, a, b where b has no event
  // leaves a single a. An id whose event is gone also loses its earlier schedule.
  void dealReminderQueue() override {
    for (const std::string& id : addQueue) {
      scheduled.erase(id);
      if (eventExists(id)) scheduled.insert(id);
    }
    addQueue.clear();
  }
  void cancelAllReminders() override {
    calls.push_back("cancelAll");
    scheduled.clear();
  }
};

// Does not check the date: 30 February is held as given, and its ok() is false.
inline std::chrono::year_month_day ymd(int y, unsigned m, unsigned d) {
  return std::chrono::year_month_day{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
}

// The stored repeat text of a rule given as JSON text.
inline std::string rule(const std::string& json) { return R"({"RRULE":)" + json + "}"; }

// ruleJson is the bare rule, which gets its RRULE wrapper here. By default the event has account
// id 0 and no owner.
inline std::shared_ptr<EventTable> makeEvent(const std::string& id, std::int64_t type, const std::string& content,
                                             const std::string& start, const std::string& ruleJson,
                                             std::int64_t uid = 0, std::optional<std::string> owner = std::nullopt) {
  auto e = std::make_shared<EventTable>();
  e->ev_unique_id = id;
  e->ev_type = type;
  e->ev_content = content;
  // Takes a plain date: "2024-03-20" becomes midnight of that day at +0800.
  e->ev_start_date = start + "T00:00:00.000+0800";
  e->set_ev_recurrence(rule(ruleJson));
  e->ev_status = 1;
  e->u_id = uid;
  e->u_mid = std::move(owner);
  e->ev_mtime = false;
  return e;
}

class DataServicesTest : public ::testing::Test {
 protected:
  // The boxes must be open and the clocks pinned before makeServices, which takes the tables
  // straight from HiveDb.
  void SetUp() override {
    dir_ = (home_.documentsDir() / "Moravin").string();
    ASSERT_TRUE(HiveDb::open(dir_).isOk());
    // Reads clock_ on every call, so setNow moves record times and service times together.
    RecordClock::setNow([this] { return UtcDateTime{std::chrono::microseconds{clock_.now().microsecondsSinceEpoch()}}; });
    MarkDownEnv env;
    env.clock = &clock_;
    // Counts 1, 2, 3 and so on below 1000, so generated digits are predictable and the first
    // thousand differ.
    env.randomDigits = [this] { return static_cast<int>(++digits_ % 1000); };
    MarkDownEnv::install(env);
    makeServices();
  }

  // Services go before the boxes they refer to. The markup environment and record clock point into
  // this fixture and must be replaced before it is destroyed.
  void TearDown() override {
    dropServices();
    HiveDb::close();
    MarkDownEnv::install(MarkDownEnv{});
    RecordClock::setNow(nullptr);
    SharedPref::resetForTest();
  }

  // Closes and reopens the boxes, so records come back from the files.
  void reopen() {
    // Only services and boxes are renewed. Clock, account, digit counter and the reminder fake's
    // queues carry on.
    dropServices();
    HiveDb::close();
    ASSERT_TRUE(HiveDb::open(dir_).isOk());
    makeServices();
  }

  void setNow(int y, int m, int d, int h = 10, int mi = 0, int s = 0, int ms = 0) {
    clock_.set(DateTime::local(y, m, d, h, mi, s, ms));
  }

  FixedClock clock_{DateTime::local(2024, 3, 20, 10, 0, 0)};
  FakeCalendarAccount account_;
  FakeCalendarDataContext context_;
  FakeReminderService reminders_;
  std::unique_ptr<CalendarEventService> events_;
  std::unique_ptr<CalendarDataService> items_;
  std::unique_ptr<CalendarNoteService> notes_;

 private:
  void makeServices() {
    // Dereferences the table, so the boxes must be open by now.
    events_ = std::make_unique<CalendarEventService>(*HiveDb::eventTable(), account_, context_, clock_);
    events_->setReminderService(&reminders_);
    // Goes through events_ at call time, so reminders must not be dealt between dropServices and
    // makeServices, when the pointer is null.
    reminders_.eventExists = [this](const std::string& id) { return events_->getEventByUniqueId(id) != nullptr; };
    items_ = std::make_unique<CalendarDataService>(*HiveDb::itemTable(), account_, context_, clock_);
    notes_ = std::make_unique<CalendarNoteService>(*HiveDb::noteTable(), account_, context_, clock_);
  }
  void dropServices() {
    events_.reset();
    items_.reset();
    notes_.reset();
  }

  // Declared after the services and so destroyed before them, which is one more reason why
  // TearDown has to drop them and close the boxes.
  TempHome home_;
  std::string dir_;
  unsigned digits_ = 0;
};

}  // namespace moravin::test
