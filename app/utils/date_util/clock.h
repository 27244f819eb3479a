// Where "now" comes from. Code that needs the current time takes a Clock so that tests
// can pin it; SystemClock is the real one. Implementations must be safe to call from any
// thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "utils/date_util/date_time.h"

namespace moravin {

class Clock {
 public:
  virtual ~Clock() = default;
  // The current instant as a local value (its fields in the process's time zone).
  [[nodiscard]] virtual DateTime now() const = 0;

  // The process-wide system clock.
  [[nodiscard]] static const Clock& system();
};

class SystemClock final : public Clock {
 public:
  [[nodiscard]] DateTime now() const override;
};

// A clock that stands still at a set instant until moved (tests, replays).
class FixedClock final : public Clock {
 public:
  explicit FixedClock(const DateTime& at) : micros_(at.microsecondsSinceEpoch()) {}
  [[nodiscard]] DateTime now() const override { return DateTime::fromMicrosecondsSinceEpoch(micros_.load()); }
  void set(const DateTime& at) { micros_.store(at.microsecondsSinceEpoch()); }

 private:
  std::atomic<std::int64_t> micros_;
};

}  // namespace moravin
