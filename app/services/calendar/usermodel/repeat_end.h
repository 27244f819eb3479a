// The last allowed occurrence day of a counted repeat rule. Pure function over dates.
#pragma once

#include <chrono>
#include <functional>

#include "services/calendar/usermodel/rrule.h"

namespace moravin {

class RepeatEnd {
 public:
  // Whether a weekday (1 Monday ... 7 Sunday) is a rest day in the user's settings.
  using RestDayLookup = std::function<bool(int weekday)>;

  // Saturday and Sunday are rest days (the default of the settings).
  [[nodiscard]] static bool defaultRestDay(int weekday) { return weekday >= 6; }

  // The day of the last occurrence of `rule` counted `count` times (count >= 1) from `start`:
  // by the rule's kind (LUNARFREQ tested first). An unknown or absent FREQ gives `today`.
  // Results beyond the years 1-9999 are clamped to that range; all seven weekdays at rest
  // (no working day at all) gives `start`.
  [[nodiscard]] static std::chrono::local_days lastDay(const RRULE& rule, int64_t count,
                                                       std::chrono::local_days start,
                                                       std::chrono::local_days today,
                                                       const RestDayLookup& isRestDay);

  // Days from the start to the n-th review of the memory curve (n >= 1): 0, 1, 2, 4, 7, 15,
  // then 15 x (n - 5).
  [[nodiscard]] static int64_t ebbinghausOffset(int64_t n);

  // Calendar arithmetic with clamping to the last day of a shorter month, and to years 1-9999.
  [[nodiscard]] static std::chrono::local_days addDays(std::chrono::local_days d, int64_t n);
  [[nodiscard]] static std::chrono::local_days addMonths(std::chrono::local_days d, int64_t n);
};

}  // namespace moravin
