// The instant a reminder's wall time rings at, one definition for the scheduler that rings
// it and the editor that refuses a moment already passed. A wall time the autumn change
// repeats comes twice and rings at its first pass not yet handled: one planned before the
// change at the first pass, one made during the repeated span at the second, never at
// both; so it has passed only when its second pass has. Pure (the process's zone, TZ); any
// thread.
#pragma once

#include <cstdint>
#include <optional>

#include "services/calendar/usermodel/record_clock.h"

namespace moravin {

class ReminderMoment final {
 public:
  ReminderMoment() = delete;

  // The first instant (microseconds since the epoch) a wall time names: the first pass of a
  // repeated one, just after the skip for a skipped one.
  [[nodiscard]] static std::int64_t firstPass(LocalDateTime wall);
  // The instant `wall` rings at when everything up to `handled` (microseconds since the
  // epoch) is handled: its first pass after `handled`, or none when every pass is at or
  // before it (the wall time has passed).
  [[nodiscard]] static std::optional<std::int64_t> ringsAt(LocalDateTime wall, std::int64_t handled);
};

}  // namespace moravin
