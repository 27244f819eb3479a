// The records of a user whose working days are full, as the month-paging benchmarks load
// them: 10,000 events, about 30 lines on each weekday over the 630 weekdays (two and a
// half years) from a given week: 8,500 one-off meetings at a time of day, 500 all-day
// events and 1,000 weekly series of 4 to 16 meetings. Drawn from a seeded generator, so
// one seed and week always give the same records. Benchmark set-up only; one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "services/calendar/usermodel/event_table.h"

namespace moravin {

class HeavyMonthData final {
 public:
  static constexpr int kOneOff = 8'500;
  static constexpr int kAllDay = 500;
  static constexpr int kSeries = 1'000;
  static constexpr std::uint32_t kSeed = 20240320;

  HeavyMonthData() = delete;

  static constexpr int kWeekdays = 630;

  // The records over the weekdays from the Monday on or before `from`.
  [[nodiscard]] static std::vector<std::shared_ptr<EventTable>> events(std::chrono::local_days from,
                                                                       std::uint32_t seed = kSeed);
};

}  // namespace moravin
