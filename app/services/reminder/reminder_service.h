// The reminder scheduler as the event service drives it: queues of event ids whose
// desktop reminders are (re)scheduled or cancelled. The scheduler derives from this and is
// registered under this type, so `ReminderService::to()` finds it; the event service only
// talks to this interface. Permanent service; UI thread only.
#pragma once

#include <string>

#include "framework/controller.h"
#include "framework/registry.h"
#include "utils/date_util/day_clock.h"

namespace moravin {

class ReminderService : public Controller, public Registered<ReminderService> {
 public:
  // Appends the id to the add queue (first in, first out); with `deal` the queues are
  // processed at once.
  virtual void addReminder(const std::string& uniqueId, bool deal) = 0;
  // Appends the id to the remove queue and processes the queues.
  virtual void removeReminder(const std::string& uniqueId) = 0;
  // Cancels the queued removals, then schedules every queued addition afresh from the
  // event the event service holds under that id (none without an event).
  virtual void dealReminderQueue() = 0;
  // The same once the main loop has nothing more pressing (drawing included), for a load of
  // many events whose reminders need not hold up the window showing them. A direct deal
  // before then does it all.
  virtual void dealReminderQueueSoon() { dealReminderQueue(); }
  // Empties the whole schedule.
  virtual void cancelAllReminders() = 0;
  // The wall clock jumped either way, or the local day, the zone or its offset changed (the
  // day clock's signals): a schedule of wall times is planned afresh from the clock's
  // reading now. Nothing to do for one that plans no wall times.
  virtual void clockChanged() {}
  // Calls clockChanged() whenever the day clock tells of a jump or a new day, until closed:
  // the schedule looks again at once, not when its next moment comes.
  void followDayClock(DayClock& day) {
    lifetime().add(day.signalClockJumped().connect(sigc::mem_fun(*this, &ReminderService::clockChanged)));
    lifetime().add(day.signalDayChanged().connect(sigc::mem_fun(*this, &ReminderService::clockChanged)));
  }
};

}  // namespace moravin
