// Tells the program that a new local day began or that the wall clock jumped. It reads the
// injected Clock and, to tell a jump from time passing, a monotonic clock (which stands
// still across a suspend). Once started it wakes just after each local midnight and looks
// at once when its ClockWatch tells of a resume, a set clock or a zone change; while the
// watch cannot see all of those (or there is none) it also looks once a minute. check()
// looks at once too (tests after moving a FixedClock, the window coming back to the
// front). Registered once at start-up; UI thread.
#pragma once

#include <sigc++/connection.h>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/registry.h"
#include "utils/date_util/clock.h"
#include "utils/date_util/clock_watch.h"

namespace moravin {

class DayClock final : public sigc::trackable, public Registered<DayClock> {
 public:
  // Microseconds of a clock that only moves forward, from any origin.
  using Monotonic = std::function<std::int64_t()>;

  // How often a running clock looks for a jump or a changed zone while no midnight is due
  // and its watch cannot tell of them.
  static constexpr std::chrono::seconds kLookInterval{60};
  // A wall clock that moved this much more or less than the monotonic clock jumped; less
  // is drift, corrected by the time service a little at a time.
  static constexpr std::chrono::seconds kJumpTolerance{5};
  // The midnight wake comes this much after midnight: the timer runs on the monotonic
  // clock, which may run a little ahead of a wall clock being slewed.
  static constexpr std::chrono::milliseconds kMidnightSlack{250};

  // `clock` outlives this. An empty `monotonic` reads GLib's monotonic clock. `watch`
  // (owned; may be null) is started and stopped with the wake-ups.
  explicit DayClock(const Clock& clock, Monotonic monotonic = {}, std::unique_ptr<ClockWatch> watch = {});
  DayClock(const DayClock&) = delete;
  DayClock& operator=(const DayClock&) = delete;
  ~DayClock();

  // Starts the wake-ups on the default main context; stop() ends them.
  void start();
  void stop();

  // Re-reads the zone and the time and tells what changed since the last look: a clock
  // jump (either way, or a changed zone or offset) and then a new local date. True when
  // the local date changed.
  bool check();

  // The local date of the last look.
  [[nodiscard]] std::chrono::year_month_day today() const { return today_; }
  // How long a running clock sleeps from now: until just after the next local midnight,
  // kLookInterval at most while it looks periodically.
  [[nodiscard]] std::chrono::milliseconds nextWake() const;
  // Whether it looks once a minute: while no watch tells it of every jump.
  [[nodiscard]] bool looksPeriodically() const { return !watch_ || !watch_->watchesAll(); }

  // The local date changed: at midnight, after a jump across days, after a zone change.
  [[nodiscard]] sigc::signal<void()>& signalDayChanged() { return dayChanged_; }
  // The wall clock jumped against the monotonic clock, or the zone or its offset changed.
  [[nodiscard]] sigc::signal<void()>& signalClockJumped() { return clockJumped_; }

 private:
  void arm();
  bool onWake();

  const Clock& clock_;
  Monotonic monotonic_;
  std::unique_ptr<ClockWatch> watch_;
  std::chrono::year_month_day today_{};
  std::chrono::seconds offset_{0};
  std::string zone_;          // the zone's names as the C library read them
  std::int64_t wallMicros_ = 0;
  std::int64_t monotonicMicros_ = 0;
  bool running_ = false;
  sigc::connection wake_;
  sigc::signal<void()> dayChanged_;
  sigc::signal<void()> clockJumped_;
};

}  // namespace moravin
