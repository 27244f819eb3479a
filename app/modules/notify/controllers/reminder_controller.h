// The alarm page's state: the event named by the route parameter "payload" (scheduled again
// when found), the time shown (moved every second) and the alarm sound, started when the
// setting asks for it and stopped by whoever started it. GTK-free. UI thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "framework/controller.h"
#include "framework/registry.h"
#include "framework/rx.h"
#include "services/calendar/usermodel/event_table.h"
#include "utils/date_util/clock.h"

namespace moravin {

class ReminderController final : public Controller, public Registered<ReminderController> {
 public:
  struct Deps {
    std::function<std::shared_ptr<const EventTable>(std::string_view)> findEvent;
    std::function<void(const std::string&)> schedule;  // plans the event's reminders again
    std::function<bool()> playAlarm;                   // the "notify_play_alarm" setting
    std::function<void()> startSound;
    std::function<void()> stopSound;
  };
  // The program's services, settings and the desktop's alarm sound.
  [[nodiscard]] static Deps programDeps();

  // `clock` outlives the controller; `parameters` are the route's.
  ReminderController(const Clock& clock, std::map<std::string, std::string> parameters, Deps deps);

  void parseParams();

  [[nodiscard]] Rx<DateTime>& now() { return now_; }
  // None without a payload or for an unknown one.
  [[nodiscard]] const std::shared_ptr<const EventTable>& event() const { return event_; }
  [[nodiscard]] bool soundPlaying() const { return soundStarted_; }

 protected:
  void onInit() override;
  void onClose() override;

 private:
  const Clock& clock_;
  std::map<std::string, std::string> parameters_;
  Deps deps_;
  Rx<DateTime> now_;
  std::shared_ptr<const EventTable> event_;
  bool soundStarted_ = false;
};

}  // namespace moravin
