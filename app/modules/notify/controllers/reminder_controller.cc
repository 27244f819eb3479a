/*
 * Runs the alarm page: onInit() looks up the event, starts the one-second clock and, if the
 * setting allows, the sound, which onClose() stops. Services are reached through the functions in
 * Deps; an empty one makes its step be skipped.
 */
#include "modules/notify/controllers/reminder_controller.h"

#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_event_service.h"
#include "services/reminder/reminder_service.h"
#include "utils/audio_util/system_alarm_sound.h"

namespace moravin {

ReminderController::Deps ReminderController::programDeps() {
  Deps deps;
  deps.findEvent = [](std::string_view id) -> std::shared_ptr<const EventTable> {
    CalendarEventService* events = CalendarEventService::maybe();
    return events ? events->getEventByUniqueId(id) : nullptr;
  };
  deps.schedule = [](const std::string& id) {
    if (ReminderService* reminders = ReminderService::maybe()) reminders->addReminder(id, /*deal=*/true);
  };
  deps.playAlarm = [] {
    CalendarConfigService* config = CalendarConfigService::maybe();
    // Without a settings service the alarm plays.
    return config ? config->notifyPlayAlarm() : true;
  };
  // Both functions hold the same sound object, so stopSound acts on what startSound started, and
  // the object lives as long as either function does.
  auto sound = std::make_shared<SystemAlarmSound>();
  deps.startSound = [sound] { sound->start(); };
  deps.stopSound = [sound] { sound->stop(); };
  return deps;
}

ReminderController::ReminderController(const Clock& clock, std::map<std::string, std::string> parameters,
                                       Deps deps)
    : clock_(clock), parameters_(std::move(parameters)), deps_(std::move(deps)), now_(clock.now()) {}

// Without a payload event_ stays as it was; an unknown payload sets it to null and schedules
// nothing.
void ReminderController::parseParams() {
  const auto payload = parameters_.find("payload");
  if (payload == parameters_.end() || payload->second.empty()) return;
  event_ = deps_.findEvent ? deps_.findEvent(payload->second) : nullptr;
  if (event_ && deps_.schedule) deps_.schedule(payload->second);
}

void ReminderController::onInit() {
  parseParams();
  lifetime().interval(1000, [this] {
    now_ = clock_.now();
    return true;
  });
  if (deps_.playAlarm && deps_.playAlarm() && deps_.startSound) {
    deps_.startSound();
    // Set only when the sound was really started, so onClose() leaves alone a sound this page did
    // not start.
    soundStarted_ = true;
  }
}

void ReminderController::onClose() {
  // The sound this page started stops with it, even when the setting changed meanwhile.
  if (soundStarted_ && deps_.stopSound) deps_.stopSound();
  soundStarted_ = false;
}

}  // namespace moravin
