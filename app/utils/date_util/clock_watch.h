// What the system tells of the wall clock: a resume from suspend, a clock that was set, a
// zone that may have changed. The day clock looks at once when told, and needs no look of
// its own between midnights while every one of them is watched. SystemClockWatch is the
// real one; tests tell by hand. UI thread.
#pragma once

#include <functional>

namespace moravin {

class ClockWatch {
 public:
  enum class Cause {
    resumed,       // the computer woke from a suspend
    clockSet,      // the wall clock was set, either way
    zoneChanged,   // the zone's file, a link on the way to it or a mount over them changed
    watchChanged,  // what is watched changed (a system source came or went)
  };
  using Tell = std::function<void(Cause)>;

  virtual ~ClockWatch() = default;
  // Starts watching; `tell` runs on the default main context, each time, until stop().
  virtual void start(Tell tell) = 0;
  virtual void stop() = 0;
  // True while a resume, a clock set and a zone change would all be told.
  [[nodiscard]] virtual bool watchesAll() const = 0;
};

}  // namespace moravin
