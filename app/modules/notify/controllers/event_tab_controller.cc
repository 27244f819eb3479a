/*
 * Serves a tab its events from a cached list. A notification from the event service drops the list
 * and calls update(); the next events() call reads it again. A deletion takes the same path,
 * through the service's notification, and a new local day only redraws what is cached.
 */
#include "modules/notify/controllers/event_tab_controller.h"

#include "modules/editor/controllers/editor_save.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/record_stamp.h"
#include "services/calendar/usermodel/record_clock.h"
#include "services/sync/sync_service.h"
#include "utils/date_util/day_clock.h"

namespace moravin {

namespace {

std::string localToday() { return RecordStamp::dayText(RecordStamp::toDateTime(RecordClock::now())); }

}  // namespace

EventTabController::EventTabController(EEventType kind, Deps deps)
    : CardTabController(kColumnWidth), kind_(kind), deps_(std::move(deps)) {}

CalendarEventService& EventTabController::service() const {
  return deps_.events ? *deps_.events : CalendarEventService::to();
}

void EventTabController::onInit() {
  load();
  // Set before the day clock is connected, so that checkNewDay() has a day to compare with.
  shownDay_ = localToday();
  // The program's day clock tells a new local day (at midnight, after a suspend or a
  // correction, after a zone change).
  if (DayClock* day = DayClock::maybe()) lifetime().add(day->signalDayChanged().connect([this] { checkNewDay(); }));
  listenTint();
  lifetime().add(service().signalUpdate().connect([this] {
    load();
    update();
  }));
}

void EventTabController::load() { events_.reset(); }

// The reference points into the cache, so it is good only until the next load(); copy the list to
// keep it longer.
const std::vector<std::shared_ptr<EventTable>>& EventTabController::events() const {
  if (!events_) {
    const bool onlySubAccount = deps_.sharedMember && deps_.sharedMember();
    events_ = kind_ == EEventType::countdown ? service().getAllCountdowns(onlySubAccount)
                                             : service().getAllNotifies(onlySubAccount);
  }
  return *events_;
}

void EventTabController::checkNewDay() {
  std::string today = localToday();
  // A signal that leaves the local date as it was, such as a small clock correction, rebuilds
  // nothing.
  if (today == shownDay_) return;
  shownDay_ = std::move(today);
  update();
}

void EventTabController::deleteEvent(const std::shared_ptr<EventTable>& event) {
  if (!event) return;
  // The service's own notification is held back, so that listeners hear of the deletion once,
  // after the sync has been asked for.
  if (!service().deleteEvent(event, /*bUpdate=*/false)) {
    EditorSave::showSaveFailed();
    return;
  }
  if (SyncService* sync = Registry::instance().find<SyncService>()) sync->needSync(ESyncType::event, true);
  service().update();
}

}  // namespace moravin
