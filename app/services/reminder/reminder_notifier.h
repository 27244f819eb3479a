// Where the scheduler's notifications go: the desktop's notification service in the program,
// a recorder in tests. `show` must return at once; one id is one bubble, so a later show
// with the same id replaces what an earlier one showed. UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace moravin {

struct ReminderNotification {
  std::int64_t id = 0;     // one per event
  std::string title;
  std::string body;        // plain text; a daemon that reads markup gets it escaped
  std::string iconPath;    // a file on disk
  int timeoutMs = 15000;
};

class ReminderNotifier {
 public:
  virtual ~ReminderNotifier() = default;
  virtual void show(const ReminderNotification& notification) = 0;
};

// A reminder the desktop could not show (no notification service answers, as on a bare
// window manager) is shown in the program's window instead, by what the window installs
// here; with nothing installed it is only logged. UI thread.
using ReminderInWindow = std::function<void(const ReminderNotification&)>;
void setReminderInWindow(ReminderInWindow show);
void showReminderInWindow(const ReminderNotification& notification);

}  // namespace moravin
