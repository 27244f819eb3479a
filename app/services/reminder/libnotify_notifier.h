// The desktop notification service through libnotify. libnotify waits on D-Bus for every
// call, so all of it runs on one thread of this class: show() only queues the notification
// (a queued show of the same id is replaced), and a hung or absent daemon never holds up the
// caller. A failed show drops the connection so that the next one connects afresh (a daemon
// started later gets it), and hands the reminder to showReminderInWindow on the main loop,
// so it is not lost. Made and destroyed on one thread; show() from any thread.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "services/reminder/reminder_notifier.h"

namespace moravin {

class LibnotifyNotifier final : public ReminderNotifier {
 public:
  explicit LibnotifyNotifier(std::string appName);
  // Stops the thread; a thread still waiting on a hung daemon is left to finish on its own.
  ~LibnotifyNotifier() override;
  LibnotifyNotifier(const LibnotifyNotifier&) = delete;
  LibnotifyNotifier& operator=(const LibnotifyNotifier&) = delete;

  void show(const ReminderNotification& notification) override;

  // Shows done (answered by the daemon) and failed so far; for logs and tests.
  struct Counts {
    int shown = 0;
    int failed = 0;
  };
  [[nodiscard]] Counts counts() const;
  // Waits until `total` shows were done or failed, at most `limit`; answers the counts then.
  Counts waitForDone(int total, std::chrono::milliseconds limit) const;

  // Shared with the thread, which may outlive this object (see the destructor).
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace moravin
