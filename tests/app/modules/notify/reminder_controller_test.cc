// The alarm page's controller: which payloads find and reschedule an event, when the alarm
// sound starts, and that the sound it started stops with it.
#include "modules/notify/controllers/reminder_controller.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/registry.h"

namespace moravin {
namespace {

// Records what the controller asks of the outside world. The closures hold a pointer to this
// object, so it must stay in place and outlive the controller; both tests remove the controller
// while the recorder is still in scope.
struct Recorder {
  std::vector<std::string> scheduled;
  std::vector<std::string> sound;
  bool playAlarm = true;

  ReminderController::Deps deps(const std::shared_ptr<EventTable>& known) {
    ReminderController::Deps d;
    d.findEvent = [known](std::string_view id) -> std::shared_ptr<const EventTable> {
      // Any other id finds nothing, and a null `known` makes even "event-1" unknown.
      return id == "event-1" ? known : nullptr;
    };
    d.schedule = [this](const std::string& id) { scheduled.push_back(id); };
    // Read at the time of the call, so a test can change the setting after the controller was
    // made.
    d.playAlarm = [this] { return playAlarm; };
    d.startSound = [this] { sound.push_back("start"); };
    d.stopSound = [this] { sound.push_back("stop"); };
    return d;
  }
};

TEST(ReminderController, PayloadAndSettingDecideEventScheduleAndSound) {
  auto known = std::make_shared<EventTable>();
  known->ev_unique_id = "event-1";
  known->ev_content = "Take the pills";
  struct Case {
    const char* name;
    std::map<std::string, std::string> parameters;
    bool playAlarm;
    bool found;
    std::vector<std::string> sound;
  };
  // The sound follows the setting alone: a missing or unknown payload still rings. Scheduling
  // follows the event alone, and happens with the sound off too.
  const std::vector<Case> kCases = {
      {"no payload, sound on", {}, true, false, {"start", "stop"}},
      {"empty payload, sound off", {{"payload", ""}}, false, false, {}},
      {"unknown payload", {{"payload", "event-2"}}, true, false, {"start", "stop"}},
      {"known payload, sound on", {{"payload", "event-1"}}, true, true, {"start", "stop"}},
      {"known payload, sound off", {{"payload", "event-1"}}, false, true, {}},
  };
  const FixedClock clock(DateTime::local(2026, 3, 10, 9, 41));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Recorder r;
    r.playAlarm = c.playAlarm;
    auto& controller =
        Registry::instance().put<ReminderController>(std::make_unique<ReminderController>(clock, c.parameters, r.deps(known)));
    EXPECT_EQ(controller.event() != nullptr, c.found);
    // Checked before the removal, so the rescheduling must come from creating the controller, once
    // and for the found event only.
    EXPECT_EQ(r.scheduled, c.found ? std::vector<std::string>{"event-1"} : std::vector<std::string>{});
    EXPECT_EQ(controller.now().get(), clock.now());
    Registry::instance().remove<ReminderController>();
    // Compared only after the removal, because that is what adds "stop". With the sound off the
    // list stays empty: a sound that was never started is not stopped either.
    EXPECT_EQ(r.sound, c.sound);
  }
}

TEST(ReminderController, TheSoundItStartedStopsAfterTheSettingWasTurnedOff) {
  const FixedClock clock(DateTime::local(2026, 3, 10, 9, 41));
  Recorder r;
  Registry::instance().put<ReminderController>(std::make_unique<ReminderController>(clock, std::map<std::string, std::string>{}, r.deps(nullptr)));
  r.playAlarm = false;  // changed in the settings while the page is open
  // Stopping has to depend on having started the sound, not on the setting as it is now; otherwise
  // the list would end at "start" and the alarm would ring on after the page is gone.
  Registry::instance().remove<ReminderController>();
  EXPECT_EQ(r.sound, (std::vector<std::string>{"start", "stop"}));
}

}  // namespace
}  // namespace moravin
