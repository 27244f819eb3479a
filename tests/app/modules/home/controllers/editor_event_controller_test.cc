#include "modules/home/controllers/editor_event_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/services/calendar/data_services_fixture.h"
#include "fakes/fake_sync_service.h"
#include "services/calendar/record_stamp.h"
#include "services/calendar/usermodel/recurrence.h"
#include "services/reminder/reminder_scheduler.h"
#include "support/full_disk.h"
#include "support/scoped_time_zone.h"
#include "utils/date_util/date_time_util.h"

namespace moravin::test {
namespace {

using ordered_json = nlohmann::ordered_json;

// Rest-day flags of all seven weekdays set: no day is ever a work day.
class AllRestDays final : public WorkdaySource {
 public:
  [[nodiscard]] std::optional<bool> breakDayFlag(int) const override { return true; }
  [[nodiscard]] std::optional<int> holidayType(std::string_view) const override { return 0; }
};

class EditorEventControllerTest : public DataServicesTest {
 protected:
  void SetUp() override {
    DataServicesTest::SetUp();
    setNow(2024, 3, 20, 10, 0);  // in the pinned zone
    sync_ = &FakeSyncService::install();
  }
  void TearDown() override {
    Registry::instance().remove<SyncService>(/*force=*/true);
    DataServicesTest::TearDown();
  }

  std::unique_ptr<EditorEventController> make(std::shared_ptr<const WorkdaySource> workdays = nullptr) {
    EditorEventController::Deps deps;
    deps.events = events_.get();
    deps.clock = &clock_;
    deps.workdays = workdays ? workdays : context_.workdays();
    deps.wechatSubscribed = [this] { return wechatSubscribed_; };
    deps.warn = [this](const std::string& key) { toasts_.push_back(key); };
    deps.usaLanguage = [this] { return usa_; };
    return std::make_unique<EditorEventController>(std::move(deps));
  }

  // A stored event put through the service, as the cloud or an earlier save left it.
  std::shared_ptr<EventTable> store(const std::string& id, int64_t type, const std::string& start,
                                    const std::string& ruleJson, const std::string& info = "",
                                    const std::string& reminder = "") {
    auto e = makeEvent(id, type, "Swim", start, ruleJson);
    if (!info.empty()) e->set_ev_info(info);
    if (!reminder.empty()) e->set_ev_reminder(reminder);
    events_->updateAndSaveEvent(e);
    reminders_.calls.clear();
    return e;
  }

  static ordered_json ruleOf(const std::string& recurrence) { return ordered_json::parse(recurrence)["RRULE"]; }

  ScopedTimeZone zone_{"Asia/Shanghai"};
  FakeSyncService* sync_ = nullptr;
  std::vector<std::string> toasts_;
  bool wechatSubscribed_ = false;
  bool usa_ = false;
};

TEST_F(EditorEventControllerTest, NewEventsTakeTheKindsDefaultsAndTheNextQuarterHour) {
  struct Case {
    const char* name;
    EEventType kind;
    int hour, minute;
    int reminderHour, reminderMinute;
    ERepeatType repeat;
  };
  const Case cases[] = {
      {"normal 10:40", EEventType::normal, 10, 40, 10, 45, ERepeatType::week},
      {"reminder 10:44", EEventType::reminder, 10, 44, 10, 45, ERepeatType::none},
      {"countdown 10:52", EEventType::countdown, 10, 52, 11, 0, ERepeatType::none},
      {"reminder 23:50 wraps", EEventType::reminder, 23, 50, 0, 0, ERepeatType::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setNow(2024, 3, 20, c.hour, c.minute, 7);
    auto editor = make();
    editor->initData("2024-05-01", "", c.kind, true, "<font color=\"#ffff0000\">Swim</font>");
    EXPECT_EQ(editor->titleController.text(), "Swim");
    EXPECT_EQ(editor->titleColor, std::optional<std::uint32_t>(0xFFFF0000));
    EXPECT_EQ(editor->repeatType, c.repeat);
    EXPECT_EQ(editor->reminderHour, c.reminderHour);
    EXPECT_EQ(editor->reminderMinute, c.reminderMinute);
    ASSERT_EQ(editor->advances.size(), 1u);
    EXPECT_EQ(editor->advances[0], (ReminderAdvance{0, c.reminderHour, c.reminderMinute, std::nullopt}));
    EXPECT_EQ(editor->endTimeType, 1);
    EXPECT_FALSE(editor->endDate);
    // The editor date at the current time of day; a Wednesday.
    EXPECT_EQ(editor->startDate, DateTime::local(2024, 5, 1, c.hour, c.minute, 7));
    EXPECT_EQ(editor->weeks, std::vector<EWeek>{EWeek::WE});
    EXPECT_EQ(editor->countdownType, ECountdownType::birthday);
  }
}

// A new reminder is a one-off on its start day: the moment it offers lies ahead of now,
// on the next day when the quarter hour ahead is past midnight, and saved it rings.
TEST_F(EditorEventControllerTest, ANewRemindersOfferedMomentLiesAhead) {
  struct Case {
    const char* name;
    EEventType kind;
    const char* card;
    DateTime now;
    DateTime startDay;
    int hour, minute;
    bool namesDay;  // the advance reads as the start date, not "today"
  };
  const Case cases[] = {
      {"today's card at 23:44:59", EEventType::reminder, "2024-03-20", DateTime::local(2024, 3, 20, 23, 44, 59),
       DateTime::local(2024, 3, 20), 23, 45, false},
      {"today's card at 23:45", EEventType::reminder, "2024-03-20", DateTime::local(2024, 3, 20, 23, 45),
       DateTime::local(2024, 3, 21), 0, 0, true},
      {"today's card at 23:50", EEventType::reminder, "2024-03-20", DateTime::local(2024, 3, 20, 23, 50, 7),
       DateTime::local(2024, 3, 21), 0, 0, true},
      {"a year's last card at 23:59", EEventType::reminder, "2024-12-31", DateTime::local(2024, 12, 31, 23, 59, 59),
       DateTime::local(2025, 1, 1), 0, 0, true},
      {"a past day's card", EEventType::reminder, "2024-03-13", DateTime::local(2024, 3, 20, 10, 0),
       DateTime::local(2024, 3, 20), 10, 15, false},
      {"a later day's card at 23:50", EEventType::reminder, "2024-03-22", DateTime::local(2024, 3, 20, 23, 50),
       DateTime::local(2024, 3, 22), 0, 0, true},
      {"an event (it rings nothing) keeps its card", EEventType::normal, "2024-03-20",
       DateTime::local(2024, 3, 20, 23, 50), DateTime::local(2024, 3, 20), 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock_.set(c.now);
    auto editor = make();
    editor->initData(c.card, "", c.kind, false);
    EXPECT_TRUE(DateTimeUtil::isSameDay(editor->startDate, c.startDay)) << editor->startDate.toString();
    EXPECT_EQ(editor->reminderHour, c.hour);
    EXPECT_EQ(editor->reminderMinute, c.minute);
    EXPECT_EQ(editor->advances, (std::vector<ReminderAdvance>{{0, c.hour, c.minute, std::nullopt}}));
    EXPECT_EQ(editor->namesStartDay(), c.namesDay);
    if (c.kind != EEventType::reminder) continue;

    editor->titleController.setText("Call mum");
    const std::string id = editor->saveEvent(c.kind);
    ASSERT_FALSE(id.empty());
    EXPECT_TRUE(toasts_.empty());
    const auto saved = events_->getEventByUniqueId(id);
    ASSERT_TRUE(saved && saved->reminder && saved->reminder->list);
    const DateTime rings = DateTimeUtil::setTime(RecordStamp::toDateTime(saved->startDate()),
                                                 static_cast<int>(saved->reminder->list->at(0).h.value_or(-1)),
                                                 static_cast<int>(saved->reminder->list->at(0).m.value_or(-1)));
    EXPECT_TRUE(rings.isAfter(c.now)) << "rings at " << rings.toString();
    EXPECT_EQ(reminders_.scheduled.count(id), 1u);
  }
}

// A one-off reminder set to a moment already past would never ring: the save says so and
// stores nothing, and the editor keeps what was typed for a later date or time.
TEST_F(EditorEventControllerTest, AOneOffReminderForAPassedMomentIsToldNotStored) {
  // Offered at 23:50, the editor is left open past the offered midnight.
  setNow(2024, 3, 20, 23, 50);
  auto editor = make();
  editor->initData("2024-03-20", "", EEventType::reminder, true);
  editor->titleController.setText("Call mum");
  setNow(2024, 3, 21, 0, 5);
  EXPECT_EQ(editor->saveEvent(EEventType::reminder), "");
  EXPECT_EQ(toasts_, std::vector<std::string>{"notifyTimePassed"});
  EXPECT_TRUE(events_->getAllEvents().empty());
  EXPECT_TRUE(reminders_.scheduled.empty());
  EXPECT_TRUE(sync_->requests.empty());
  EXPECT_EQ(editor->titleController.text(), "Call mum");

  // A start day chosen in the past: told as well.
  toasts_.clear();
  editor->setStartDate(DateTime::local(2024, 3, 20, 9));
  EXPECT_EQ(editor->saveEvent(EEventType::reminder), "");
  EXPECT_EQ(toasts_, std::vector<std::string>{"notifyTimePassed"});

  // With nobody left to choose (the process ends) it is kept as it is.
  {
    auto leftOpen = make();
    leftOpen->initData("2024-03-20", "", EEventType::reminder, false);
    leftOpen->setStartDate(DateTime::local(2024, 3, 20, 9));
    leftOpen->titleController.setText("Typed before the end");
    const std::string kept = leftOpen->saveEvent(EEventType::reminder, /*keepPassed=*/true);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(events_->getEventByUniqueId(kept)->ev_content, "Typed before the end");
    ASSERT_TRUE(events_->deleteEvent(events_->getEventByUniqueId(kept)));
  }

  // A later time, or any advance still ahead, stores it.
  toasts_.clear();
  editor->setStartDate(DateTime::local(2024, 3, 21, 9));
  editor->setNotifyTime(0, 15);
  const std::string id = editor->saveEvent(EEventType::reminder);
  ASSERT_FALSE(id.empty());
  EXPECT_TRUE(toasts_.empty());
  EXPECT_EQ(reminders_.scheduled.count(id), 1u);

  // Stored and passed: a changed title still saves; a new passed time does not.
  setNow(2024, 3, 22, 8, 0);
  auto again = make();
  again->initData("2024-03-21", id, EEventType::reminder, true);
  again->titleController.setText("Call mum back");
  EXPECT_EQ(again->saveEvent(EEventType::reminder), id);
  EXPECT_EQ(events_->getEventByUniqueId(id)->ev_content, "Call mum back");
  again->setNotifyTime(7, 0);
  EXPECT_EQ(again->saveEvent(EEventType::reminder), "");
  EXPECT_EQ(toasts_, std::vector<std::string>{"notifyTimePassed"});
  EXPECT_EQ(events_->getEventByUniqueId(id)->reminder->h, 0);

  // A repeating reminder that started in the past rings on its later days.
  toasts_.clear();
  auto weekly = make();
  weekly->initData("2024-03-13", "", EEventType::reminder, true);
  weekly->titleController.setText("Swim");
  weekly->setStartDate(DateTime::local(2024, 3, 13));
  weekly->chooseRepeat(ERepeatType::week, false);
  EXPECT_FALSE(weekly->saveEvent(EEventType::reminder).empty());
  EXPECT_TRUE(toasts_.empty());
}

// In the second pass of a wall-clock span the autumn change repeats, the moment the editor
// offers has had its first pass already but lies ahead at its second: Save stores it and
// the scheduler rings it at that second pass, once. A wall time whose second pass has gone
// as well is refused with the text kept.
TEST_F(EditorEventControllerTest, AReminderMadeInTheRepeatedHourIsStoredForItsSecondPass) {
  struct RecordingNotifier final : ReminderNotifier {
    void show(const ReminderNotification& n) override { bodies.push_back(n.body); }
    std::vector<std::string> bodies;
  };
  struct Case {
    const char* zone;
    const char* day;
    int year, month, dayOfMonth;
    int hour, minute;             // now, on the wall clock
    int repeatedMinutes;          // how long the repeated span is
    int offeredHour, offeredMinute;
    int passedHour, passedMinute;  // a wall time whose second pass has gone too
  };
  const Case cases[] = {
      {"Europe/Berlin", "2026-10-25", 2026, 10, 25, 2, 5, 60, 2, 15, 2, 0},
      {"America/New_York", "2026-11-01", 2026, 11, 1, 1, 5, 60, 1, 15, 1, 0},
      {"Australia/Lord_Howe", "2026-04-05", 2026, 4, 5, 1, 35, 30, 1, 45, 1, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    ScopedTimeZone zone(c.zone);
    const auto secondPass = [&](int h, int m) {
      return DateTime::local(c.year, c.month, c.dayOfMonth, h, m).add(std::chrono::minutes(c.repeatedMinutes));
    };
    const DateTime now = secondPass(c.hour, c.minute);
    ASSERT_EQ(now.hour() * 60 + now.minute(), c.hour * 60 + c.minute) << now.toString() << " is no second pass";
    clock_.set(now);
    toasts_.clear();
    auto editor = make();
    editor->initData(c.day, "", EEventType::reminder, false, "Call mum");
    EXPECT_EQ(editor->advances,
              (std::vector<ReminderAdvance>{{0, c.offeredHour, c.offeredMinute, std::nullopt}}));
    const std::string id = editor->saveEvent(EEventType::reminder);
    ASSERT_FALSE(id.empty()) << "refused: " << (toasts_.empty() ? "" : toasts_.front());

    auto notifier = std::make_shared<RecordingNotifier>();
    ReminderScheduler::Deps deps;
    deps.findEvent = [this](std::string_view uniqueId) -> std::shared_ptr<const EventTable> {
      return events_->getEventByUniqueId(std::string(uniqueId));
    };
    deps.startTimer = false;
    ReminderScheduler scheduler(clock_, notifier, std::move(deps));
    scheduler.addReminder(id, /*deal=*/true);
    const DateTime rings = secondPass(c.offeredHour, c.offeredMinute);
    ASSERT_EQ(scheduler.planned().size(), 1u);
    EXPECT_EQ(scheduler.planned()[0].at, rings.microsecondsSinceEpoch());
    clock_.set(rings.subtract(std::chrono::seconds(1)));
    scheduler.tick();
    EXPECT_TRUE(notifier->bodies.empty());
    clock_.set(rings);
    scheduler.tick();
    clock_.set(rings.add(std::chrono::hours(2)));
    scheduler.tick();
    EXPECT_EQ(notifier->bodies, std::vector<std::string>{"Call mum"});

    clock_.set(now);
    editor->titleController.setText("Call mum again");
    editor->setNotifyTime(c.passedHour, c.passedMinute);
    EXPECT_EQ(editor->saveEvent(EEventType::reminder), "");
    EXPECT_EQ(toasts_, std::vector<std::string>{"notifyTimePassed"});
    EXPECT_EQ(editor->titleController.text(), "Call mum again");
    EXPECT_EQ(events_->getEventByUniqueId(id)->ev_content, "Call mum");
    ASSERT_TRUE(events_->deleteEvent(events_->getEventByUniqueId(id)));
  }
}

TEST_F(EditorEventControllerTest, StoredRulesOpenAsTheirRepeatAndEnd) {
  store("once", 1, "2024-03-20", R"({"FREQ":"DAILY","COUNT":1})");
  store("five", 1, "2024-03-20", R"({"FREQ":"DAILY","COUNT":5})");
  store("lunar", 3, "2024-03-20", R"({"FREQ":null,"LUNARFREQ":"NONE","BYMONTHDAY":11,"BYMONTH":2})");
  store("custom", 1, "2024-03-20", R"({"FREQ":"CUSTOMYEAR","BYMONTHDAY":20,"BYMONTH":3,"CUSTOMCOUNT":2})");

  auto once = make();
  once->initData("2024-03-20", "once", EEventType::normal, false);
  EXPECT_EQ(once->repeatType, ERepeatType::none);

  auto five = make();
  five->initData("2024-03-20", "five", EEventType::normal, false);
  EXPECT_EQ(five->repeatType, ERepeatType::day);
  EXPECT_EQ(five->endTimeType, 2);
  EXPECT_EQ(five->getEndTimeString(), "5");
  EXPECT_EQ(five->endDate, DateTime::local(2024, 3, 24));

  // Any lunar rule is lunar yearly: highlighted, and saved as YEARLY, never NONE.
  auto lunar = make();
  lunar->initData("2024-03-20", "lunar", EEventType::countdown, false);
  EXPECT_TRUE(lunar->isLunar);
  EXPECT_EQ(lunar->repeatType, ERepeatType::year);
  const auto entries = lunar->repeatEntries();
  ASSERT_EQ(entries.size(), 12u);
  ASSERT_TRUE(lunar->repeatHighlight(entries));
  EXPECT_TRUE(entries[*lunar->repeatHighlight(entries)].lunar);
  const ordered_json rule = ruleOf(lunar->makeRecurrence());
  EXPECT_EQ(rule["LUNARFREQ"], "YEARLY");
  EXPECT_TRUE(rule["FREQ"].is_null());

  auto custom = make();
  custom->initData("2024-03-20", "custom", EEventType::normal, false);
  EXPECT_EQ(custom->repeatType, ERepeatType::customyear);
  EXPECT_EQ(custom->customCount, 2);
  const auto customEntries = custom->repeatEntries();
  int customs = 0;
  for (const auto& e : customEntries) customs += e.type >= ERepeatType::customday && e.type <= ERepeatType::customyear;
  EXPECT_EQ(customs, 1);
  EXPECT_EQ(customEntries.back().type, ERepeatType::customyear);
  EXPECT_EQ(custom->repeatHighlight(customEntries), customEntries.size() - 1);

  usa_ = true;
  EXPECT_EQ(make()->repeatEntries().size(), 11u);
}

TEST_F(EditorEventControllerTest, CheckDataRepairsTheEndWithOneToast) {
  struct Case {
    const char* name;
    ERepeatType repeat;
    DateTime start;
    std::optional<DateTime> end;
    bool allRest;
    std::optional<DateTime> expectedEnd;
    std::vector<std::string> expectedToasts;
  };
  // 2024-03-22 is a Friday, 2024-03-23 a Saturday.
  const Case cases[] = {
      {"end before start", ERepeatType::week, DateTime::local(2024, 3, 20, 10), DateTime::local(2024, 3, 18),
       false, DateTime::local(2024, 3, 20, 10), {"notifyEndDateError"}},
      {"end at midnight of the start day is valid", ERepeatType::workday, DateTime::local(2024, 3, 20, 10),
       DateTime::local(2024, 3, 20), false, DateTime::local(2024, 3, 20), {}},
      {"weekend range moves to Monday", ERepeatType::workday, DateTime::local(2024, 3, 23, 10),
       DateTime::local(2024, 3, 24), false, DateTime::local(2024, 3, 25), {"notifyWorkdayError"}},
      {"end before start then no work day: one toast", ERepeatType::workday, DateTime::local(2024, 3, 23, 10),
       DateTime::local(2024, 3, 1), false, DateTime::local(2024, 3, 25, 10), {"notifyEndDateError"}},
      {"all days at rest: the end stays", ERepeatType::workday, DateTime::local(2024, 3, 20, 10),
       DateTime::local(2024, 3, 21), true, DateTime::local(2024, 3, 21), {"notifyWorkdayError"}},
      {"month last day", ERepeatType::monthlastday, DateTime::local(2024, 2, 10, 10), DateTime::local(2024, 2, 20),
       false, DateTime::local(2024, 2, 29), {"notifyMonthLastdayError"}},
      {"no end, nothing to repair", ERepeatType::workday, DateTime::local(2024, 3, 23, 10), std::nullopt, false,
       std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    toasts_.clear();
    auto editor = c.allRest ? make(std::make_shared<AllRestDays>()) : make();
    editor->repeatType = c.repeat;
    editor->startDate = c.start;
    editor->endDate = c.end;
    editor->checkData();
    EXPECT_EQ(editor->endDate, c.expectedEnd);
    EXPECT_EQ(toasts_, c.expectedToasts);
  }
}

TEST_F(EditorEventControllerTest, MakeRecurrenceWritesEachKindsMembers) {
  auto editor = make();
  editor->startDate = DateTime::local(2024, 3, 20, 10);  // a Wednesday

  editor->repeatType = ERepeatType::week;
  editor->endTimeType = 1;
  editor->endDate = DateTime::local(2024, 6, 1);
  EXPECT_EQ(editor->makeRecurrence(),
            R"({"RRULE":{"FREQ":"WEEKLY","LUNARFREQ":null,"BYWEEK":"WE","UNTIL":"20240601T235959"}})");

  editor->isLunar = true;
  editor->repeatType = ERepeatType::year;
  editor->endTimeType = 0;
  // 2024-03-20 is the 11th day of the 2nd lunar month.
  EXPECT_EQ(editor->makeRecurrence(),
            R"({"RRULE":{"FREQ":null,"LUNARFREQ":"YEARLY","BYMONTHDAY":11,"BYMONTH":2}})");

  editor->isLunar = false;
  editor->applyCustomRepeat(2, 1, {EWeek::MO, EWeek::FR});
  EXPECT_EQ(editor->makeRecurrence(),
            R"({"RRULE":{"FREQ":"CUSTOMWEEK","LUNARFREQ":null,"BYWEEK":"MO,FR","CUSTOMCOUNT":3}})");

  // A custom rule never leaves without its interval.
  editor->customCount.reset();
  EXPECT_EQ(ruleOf(editor->makeRecurrence())["CUSTOMCOUNT"], 1);

  editor->repeatType = ERepeatType::none;
  EXPECT_EQ(editor->makeRecurrence(), R"({"RRULE":{"FREQ":"DAILY","LUNARFREQ":null,"COUNT":1}})");
  EXPECT_EQ(editor->endTimeType, 2);
  EXPECT_EQ(editor->repeatCount, 1);
}

TEST_F(EditorEventControllerTest, SaveCreatesUpdatesAndSkipsUnchanged) {
  auto editor = make();
  editor->initData("2024-03-22", "", EEventType::reminder, true);
  editor->titleController.setText("   ");
  EXPECT_EQ(editor->saveEvent(EEventType::reminder), "");
  EXPECT_EQ(toasts_, std::vector<std::string>{"notifyHint"});
  EXPECT_TRUE(events_->getAllEvents().empty());
  EXPECT_TRUE(sync_->requests.empty());

  editor->titleController.setText("Call mum");
  editor->toggleComplete();
  const std::string id = editor->saveEvent(EEventType::reminder);
  ASSERT_FALSE(id.empty());
  auto saved = events_->getEventByUniqueId(id);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->ev_content, "Call mum");
  EXPECT_EQ(ruleOf(*saved->ev_recurrence())["COUNT"], 1);
  EXPECT_TRUE(saved->info.isCompleteDate("2024-03-22"));
  ASSERT_TRUE(saved->reminder);
  EXPECT_EQ(saved->reminder->h, 10);
  EXPECT_EQ(saved->reminder->m, 15);
  EXPECT_EQ(reminders_.scheduled.count(id), 1u);
  EXPECT_EQ(sync_->requests, (std::vector<FakeSyncService::Request>{{ESyncType::event, true}}));

  // Opened again and saved without a change: nothing written, no sync asked.
  const std::string mdate = saved->ev_mdate.value_or("");
  clock_.set(DateTime::local(2024, 3, 20, 11));
  auto again = make();
  again->initData("2024-03-22", id, EEventType::reminder, true);
  EXPECT_EQ(again->saveEvent(EEventType::reminder), id);
  EXPECT_EQ(saved->ev_mdate, mdate);
  EXPECT_EQ(sync_->requests.size(), 1u);

  // A change of the time writes it and asks again.
  again->setNotifyTime(8, 30);
  EXPECT_EQ(again->saveEvent(EEventType::reminder), id);
  saved = events_->getEventByUniqueId(id);  // a save stores a changed copy
  EXPECT_NE(saved->ev_mdate, mdate);
  EXPECT_EQ(saved->reminder->h, 8);
  EXPECT_EQ(sync_->requests.size(), 2u);

  // Without needSync the opener's sync is not asked.
  auto quiet = make();
  quiet->initData("2024-03-22", "", EEventType::normal, false);
  quiet->titleController.setText("Quiet");
  EXPECT_FALSE(quiet->saveEvent(EEventType::normal).empty());
  EXPECT_EQ(sync_->requests.size(), 2u);
}

// On a full disk nothing may look saved or deleted: the editor warns and keeps its state,
// the stored event (and its reminder) stays as it was, and a later try stores the change.
TEST_F(EditorEventControllerTest, AFailedWriteChangesNothingAndSaysSo) {
  store("weekly", 2, "2024-03-06", R"({"FREQ":"WEEKLY","BYWEEK":"WE","COUNT":20})", "", R"({"h":9,"m":0})");
  const auto before = events_->getEventByUniqueId("weekly");
  const std::string storedInfo = before->ev_info().value_or("");
  using Action = std::function<bool(EditorEventController&)>;  // true when it reported success
  struct Case {
    const char* name;
    std::string id;
    Action act;
  };
  const Case cases[] = {
      {"new event", "", [](EditorEventController& c) { return !c.saveEvent(EEventType::normal).empty(); }},
      {"changed event", "weekly", [](EditorEventController& c) { return !c.saveEvent(EEventType::reminder).empty(); }},
      {"delete", "weekly", [](EditorEventController& c) { return c.deleteEvent().has_value(); }},
      {"delete this one", "weekly", [](EditorEventController& c) { return c.deleteCurrentEvent().has_value(); }},
      {"delete later ones", "weekly", [](EditorEventController& c) { return c.deleteFutureEvent().has_value(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    toasts_.clear();
    reminders_.calls.clear();
    const std::size_t count = events_->getAllEvents(true).size();
    auto editor = make();
    editor->initData("2024-03-13", c.id, EEventType::reminder, true);
    editor->titleController.setText("Swim longer");
    {
      FullDisk full;
      EXPECT_FALSE(c.act(*editor));
    }
    EXPECT_EQ(toasts_, std::vector<std::string>{"saveFailed"});
    EXPECT_EQ(editor->titleController.text(), "Swim longer") << "what the user chose stays open";
    EXPECT_EQ(events_->getAllEvents(true).size(), count);
    const auto stored = events_->getEventByUniqueId("weekly");
    EXPECT_EQ(stored, before);
    EXPECT_EQ(stored->ev_content, "Swim");
    EXPECT_EQ(stored->ev_status, 1);
    EXPECT_EQ(stored->ev_info().value_or(""), storedInfo);
    EXPECT_EQ(ruleOf(*stored->ev_recurrence())["COUNT"], 20);
    EXPECT_TRUE(reminders_.calls.empty()) << "nothing rings for what is not stored";
    EXPECT_TRUE(sync_->requests.empty());
  }

  // With room again the same editor stores its change, and it is on the disk.
  auto editor = make();
  editor->initData("2024-03-13", "weekly", EEventType::reminder, true);
  editor->titleController.setText("Swim longer");
  {
    FullDisk full;
    EXPECT_EQ(editor->saveEvent(EEventType::reminder), "");
  }
  EXPECT_EQ(editor->saveEvent(EEventType::reminder), "weekly");
  reopen();
  events_->initCalendarEventService();
  EXPECT_EQ(events_->getEventByUniqueId("weekly")->ev_content, "Swim longer");
}

TEST_F(EditorEventControllerTest, DeletionsKeepExtrasAndNeverLeaveAnEmptyEvent) {
  wechatSubscribed_ = true;
  const std::string info = R"({"CMPEDATE":"","DELDATE":"","NOTIFYWECHAT":true})";
  store("weekly", 2, "2024-03-06", R"({"FREQ":"WEEKLY","BYWEEK":"WE","COUNT":20})", info, R"({"h":9,"m":0})");

  // One occurrence: its date joins DELDATE, the WeChat flag stays.
  auto current = make();
  current->initData("2024-03-13", "weekly", EEventType::reminder, true);
  current->repeatType = ERepeatType::day;  // unsaved editor state plays no part
  EXPECT_EQ(current->deleteCurrentEvent(), "weekly");
  auto e = events_->getEventByUniqueId("weekly");
  EXPECT_EQ(e->info.DELDATE, "20240313");
  EXPECT_EQ(e->info.NOTIFYWECHAT, true);
  EXPECT_EQ(e->ev_status, 1);

  // This and later ones: the stored rule ends on the editor date without its count.
  auto future = make();
  future->initData("2024-03-27", "weekly", EEventType::reminder, true);
  future->repeatType = ERepeatType::day;
  EXPECT_EQ(future->deleteFutureEvent(), "weekly");
  e = events_->getEventByUniqueId("weekly");  // a save stores a changed copy
  const ordered_json rule = ruleOf(*e->ev_recurrence());
  EXPECT_EQ(rule["FREQ"], "WEEKLY");
  EXPECT_EQ(rule["UNTIL"], "20240327T235959");
  EXPECT_FALSE(rule.contains("COUNT"));
  EXPECT_EQ(e->info.DELDATE, "20240313,20240327");
  EXPECT_EQ(e->info.NOTIFYWECHAT, true);
  EXPECT_EQ(sync_->requests.size(), 2u);

  // From the first occurrence: the whole event goes, with its reminder.
  reminders_.calls.clear();
  auto first = make();
  first->initData("2024-03-06", "weekly", EEventType::reminder, false);
  EXPECT_EQ(first->deleteFutureEvent(), "weekly");
  EXPECT_EQ(events_->getEventByUniqueId("weekly")->ev_status, 2);
  EXPECT_EQ(reminders_.calls, std::vector<std::string>{"remove weekly"});

  // The only occurrence of a one-off: the event goes.
  store("once", 1, "2024-03-20", R"({"FREQ":"DAILY","COUNT":1})");
  auto once = make();
  once->initData("2024-03-20", "once", EEventType::normal, false);
  EXPECT_EQ(once->deleteCurrentEvent(), "once");
  EXPECT_EQ(events_->getEventByUniqueId("once")->ev_status, 2);

  // A new event: nothing to delete.
  auto fresh = make();
  fresh->initData("2024-03-20", "", EEventType::normal, true);
  EXPECT_EQ(fresh->deleteEvent(), "");
  EXPECT_EQ(fresh->deleteCurrentEvent(), "");
  EXPECT_EQ(fresh->deleteFutureEvent(), "");
  EXPECT_EQ(sync_->requests.size(), 2u);
}

TEST_F(EditorEventControllerTest, AdvancePickerEntriesSelectionAndTime) {
  store("r", 2, "2024-03-20", R"({"FREQ":"DAILY","COUNT":1})", "",
        R"({"h":10,"m":45,"list":[{"d":-1,"h":10,"m":45},{"d":-10,"h":9,"m":0,"c":true}]})");
  auto editor = make();
  editor->initData("2024-03-20", "r", EEventType::reminder, false);
  const auto entries = editor->advanceEntries();
  ASSERT_EQ(entries.size(), 7u);
  EXPECT_EQ(entries[5], (ReminderAdvance{-7, 10, 45, std::nullopt}));
  EXPECT_EQ(entries[6], (ReminderAdvance{-10, 9, 0, true}));
  EXPECT_EQ(editor->advanceSelection(entries), (std::vector<int>{1, 6}));

  // A new time moves the preset advances, not the custom one.
  editor->setNotifyTime(8, 30);
  EXPECT_EQ(editor->advances[0], (ReminderAdvance{-1, 8, 30, std::nullopt}));
  EXPECT_EQ(editor->advances[1], (ReminderAdvance{-10, 9, 0, true}));

  // A reminder without advances would never ring.
  EXPECT_FALSE(editor->setAdvances({}));
  EXPECT_EQ(toasts_, std::vector<std::string>{"selectAtLeastOne"});
  EXPECT_EQ(editor->advances.size(), 2u);
}

TEST_F(EditorEventControllerTest, RepeatAndCountdownChoices) {
  auto editor = make();
  editor->initData("2024-03-20", "", EEventType::countdown, false);
  // A new event's end is reset by the repeat kind; Ebbinghaus counts 7.
  editor->chooseRepeat(ERepeatType::ebbinghaus, false);
  EXPECT_EQ(editor->endTimeType, 2);
  EXPECT_EQ(editor->getEndTimeString(), "7");
  editor->chooseRepeat(ERepeatType::month, false);
  EXPECT_EQ(editor->endTimeType, 1);
  EXPECT_FALSE(editor->endDate);

  // Birthday repeats yearly; a lunar yearly repeat stays lunar.
  editor->chooseCountdownType(ECountdownType::birthday);
  EXPECT_EQ(editor->repeatType, ERepeatType::year);
  editor->chooseRepeat(ERepeatType::year, true);
  editor->chooseCountdownType(ECountdownType::exam);
  editor->chooseCountdownType(ECountdownType::birthday);
  EXPECT_TRUE(editor->isLunar);
  EXPECT_EQ(editor->countdownType, ECountdownType::birthday);

  // A stored event keeps its end.
  store("c", 3, "2024-03-20", R"({"FREQ":"DAILY","COUNT":5})", R"({"COUNTDOWNTYPE":9})");
  auto stored = make();
  stored->initData("2024-03-20", "c", EEventType::countdown, false);
  EXPECT_EQ(stored->countdownType, ECountdownType::birthday);
  stored->chooseRepeat(ERepeatType::week, false);
  EXPECT_EQ(stored->endTimeType, 2);
  EXPECT_EQ(stored->repeatCount, 5);

  // A stored one-off given a repeat repeats without end: its count of 1 is not kept.
  store("once", 2, "2024-03-20", R"({"FREQ":"DAILY","COUNT":1})");
  auto once = make();
  once->initData("2024-03-20", "once", EEventType::reminder, false);
  ASSERT_EQ(once->repeatType, ERepeatType::none);
  once->chooseRepeat(ERepeatType::day, false);
  EXPECT_EQ(once->makeRecurrence(), R"({"RRULE":{"FREQ":"DAILY","LUNARFREQ":null}})");
}

}  // namespace
}  // namespace moravin::test
