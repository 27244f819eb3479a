/*
 * Holds one process-wide callback, built empty on first use and replaced by each install, and runs
 * it synchronously for a reminder.
 */
#include "services/reminder/reminder_notifier.h"

#include <utility>

#include "utils/logger.h"

namespace moravin {

namespace {
ReminderInWindow& inWindow() {
  static ReminderInWindow show;
  return show;
}
}  // namespace

// Passing an empty function uninstalls the window's callback, which a window must do before
// anything it captured is destroyed.
void setReminderInWindow(ReminderInWindow show) { inWindow() = std::move(show); }

void showReminderInWindow(const ReminderNotification& notification) {
  if (inWindow()) {
    inWindow()(notification);
  } else {
    Logger::warning("reminder", "reminder {} not shown: no desktop notification and no window", notification.id);
  }
}

}  // namespace moravin
