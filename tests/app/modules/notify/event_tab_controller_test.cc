/*
 * Runs the controller behind the countdown and reminder tabs against the fixture's event service,
 * with a fake in place of the sync service and the clock starting at 10:00 on 20 March 2024,
 * Shanghai time. Events are saved first and then read back through the controller as ids, or its
 * update signal is counted while something changes. Some tests own the controller and load it by
 * hand; others put it in the registry and let it read its list when first asked. The latter must
 * take it out again before the fixture is torn down.
 */
#include "modules/notify/controllers/event_tab_controller.h"

#include <gtest/gtest.h>

#include "app/services/calendar/data_services_fixture.h"
#include "fakes/fake_sync_service.h"
#include "support/scoped_time_zone.h"

namespace moravin::test {
namespace {

class EventTabControllerTest : public DataServicesTest {
 protected:
  void SetUp() override {
    DataServicesTest::SetUp();
    setNow(2024, 3, 20, 10, 0);
    sync_ = &FakeSyncService::install();
  }
  void TearDown() override {
    Registry::instance().remove<SyncService>(true);
    DataServicesTest::TearDown();
  }
  // The caller owns the result, which is not in the registry, hence the explicit load(). The
  // closure reads shared_ when it is called, so a test can flip the flag between two controllers.
  std::unique_ptr<EventTabController> make(EEventType kind) {
    EventTabController::Deps deps;
    deps.events = events_.get();
    deps.sharedMember = [this] { return shared_; };
    auto c = std::make_unique<EventTabController>(kind, std::move(deps));
    c->load();
    return c;
  }
  // An event without an id becomes an empty string, so it shows as a mismatch in the comparison.
  static std::vector<std::string> ids(const EventTabController& c) {
    std::vector<std::string> out;
    for (const auto& e : c.events()) out.push_back(e->ev_unique_id.value_or(""));
    return out;
  }

  // As a member it is set before SetUp runs, so the times given to setNow are Shanghai times.
  ScopedTimeZone zone_{"Asia/Shanghai"};
  FakeSyncService* sync_ = nullptr;
  bool shared_ = false;
};

TEST_F(EventTabControllerTest, ListsTheKindInServiceOrderAndTheSubAccountForSharedMembers) {
  // Saved out of order on purpose. Seen from 20 March, the expected list has the coming dates
  // nearest first, 22 March then 1 April, and the passed 1 March last.
  events_->updateAndSaveEvent(makeEvent("later", 3, "Exam", "2024-04-01", R"({"FREQ":"DAILY","COUNT":1})"));
  events_->updateAndSaveEvent(makeEvent("soon", 3, "Trip", "2024-03-22", R"({"FREQ":"DAILY","COUNT":1})", 7));
  events_->updateAndSaveEvent(makeEvent("past", 3, "Party", "2024-03-01", R"({"FREQ":"DAILY","COUNT":1})"));
  events_->updateAndSaveEvent(makeEvent("bell", 2, "Call", "2024-03-21", R"({"FREQ":"DAILY","COUNT":1})"));
  auto countdowns = make(EEventType::countdown);
  EXPECT_EQ(ids(*countdowns), (std::vector<std::string>{"soon", "later", "past"}));
  EXPECT_EQ(ids(*make(EEventType::reminder)), std::vector<std::string>{"bell"});
  shared_ = true;  // current sub-account 0 only
  // "soon" was saved with 7 as its last argument and is the one that drops out; the others keep
  // their order.
  EXPECT_EQ(ids(*make(EEventType::countdown)), (std::vector<std::string>{"later", "past"}));
}

// A tab that is not shown sorts nothing at start: its list is read at its first look,
// so an event saved before then without telling the views is in it.
TEST_F(EventTabControllerTest, ReadsItsEventsAtTheFirstLookNotAtItsStart) {
  EventTabController::Deps deps;
  deps.events = events_.get();
  auto& tab = Registry::instance().put(std::make_unique<EventTabController>(EEventType::reminder, deps));
  events_->updateAndSaveEvent(makeEvent("quiet", 2, "Call", "2024-03-21", R"({"FREQ":"DAILY","COUNT":1})"),
                              {.bReminder = false, .bUpdate = false});
  // ids() calls events(), and that is the first look; nothing before it has called load().
  EXPECT_EQ(ids(tab), std::vector<std::string>{"quiet"});
  Registry::instance().remove<EventTabController>(true);
}

TEST_F(EventTabControllerTest, DeleteSoftDeletesAsksForASyncAndReloads) {
  events_->updateAndSaveEvent(makeEvent("a", 2, "Call", "2024-03-21", R"({"FREQ":"DAILY","COUNT":1})"));
  EventTabController::Deps deps;
  deps.events = events_.get();
  auto& tab = Registry::instance().put(std::make_unique<EventTabController>(EEventType::reminder, deps));
  // Also serves as the first look, made before the counter is connected so that the initial read
  // cannot add to it.
  ASSERT_EQ(tab.events().size(), 1u);
  int updates = 0;
  sigc::connection counted = tab.signalUpdate().connect([&] { ++updates; });
  tab.setEditMode(true);
  tab.deleteEvent(tab.events()[0]);
  // The record can still be found by its id, with status 2; only the tab's list drops it.
  EXPECT_EQ(events_->getEventByUniqueId("a")->ev_status, 2);
  EXPECT_EQ(sync_->requests, (std::vector<FakeSyncService::Request>{{ESyncType::event, true}}));
  EXPECT_TRUE(tab.events().empty());
  EXPECT_TRUE(tab.editMode());  // deleting leaves the edit mode on
  // Counts setEditMode and deleteEvent together.
  EXPECT_EQ(updates, 2);
  // The slot refers to a local counter, so it is cut off before the controller goes.
  counted.disconnect();
  Registry::instance().remove<EventTabController>(true);
}

TEST_F(EventTabControllerTest, ANewLocalDayRebuildsTheCardsOnce) {
  EventTabController::Deps deps;
  deps.events = events_.get();
  auto& tab = Registry::instance().put(std::make_unique<EventTabController>(EEventType::countdown, deps));
  int updates = 0;
  sigc::connection counted = tab.signalUpdate().connect([&] { ++updates; });
  setNow(2024, 3, 20, 23, 59, 59);
  tab.checkNewDay();
  EXPECT_EQ(updates, 0);
  setNow(2024, 3, 21, 0, 0, 30);  // local midnight in Shanghai, still the 20th in UTC
  // The first call sees the new date and signals; the second, on the same date, must stay silent.
  // Going by the UTC date, 16:00:30 on the 20th, neither would signal.
  tab.checkNewDay();
  tab.checkNewDay();
  EXPECT_EQ(updates, 1);
  counted.disconnect();
  Registry::instance().remove<EventTabController>(true);
}

TEST_F(EventTabControllerTest, ColumnsFollowTheWindowWidth) {
  struct Case {
    std::optional<double> width;
    double scale;
    int columns;
  };
  // The width is divided by the scale first: 2048 at scale 2 counts as 1024 and gives two columns,
  // like the row before it. An unknown width gives three, and a very narrow one still gives one,
  // not zero.
  const Case cases[] = {{std::nullopt, 1, 3}, {1280, 1, 3}, {1199, 1, 2}, {1024, 1, 2}, {2048, 2, 2}, {200, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width.value_or(-1));
    EXPECT_EQ(EventTabController::columnCount(c.width, c.scale), c.columns);
  }
}

}  // namespace
}  // namespace moravin::test
