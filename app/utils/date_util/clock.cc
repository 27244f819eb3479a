/*
 * Reads the system clock in microseconds as a local DateTime, through one shared instance built at
 * the first use.
 */
#include "utils/date_util/clock.h"

#include <chrono>

namespace moravin {

const Clock& Clock::system() {
  static const SystemClock clock;
  return clock;
}

DateTime SystemClock::now() const {
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
  return DateTime::fromMicrosecondsSinceEpoch(micros.count());
}

}  // namespace moravin
