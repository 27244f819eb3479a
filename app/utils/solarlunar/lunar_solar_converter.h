// Converts between Gregorian and Chinese lunar dates from two built-in tables covering
// lunar years 1888 to 2111, without the calendar engine. Stateless; any thread.
#pragma once

#include <chrono>
#include <optional>
#include <span>

#include "utils/solarlunar/lunar.h"
#include "utils/solarlunar/solar.h"

namespace moravin {

class LunarSolarConverter {
 public:
  static constexpr int kFirstLunarYear = 1888;
  static constexpr int kLastLunarYear = 2111;

  // The lunar date of a solar date from 1888-02-12 to 2111-12-31, with the leap flag
  // set inside a leap month; nothing outside that range or for a month outside 1-12.
  [[nodiscard]] static std::optional<Lunar> solarToLunar(const Solar& solar);
  // The same for a civil date of the standard calendar types.
  [[nodiscard]] static std::optional<Lunar> solarToLunar(std::chrono::year_month_day date);
  // The solar date of a lunar date of the years 1888-2111. A day beyond its month's
  // length runs on into the next month; nothing for another year, a month outside
  // 1-12 or a day outside 1-30.
  [[nodiscard]] static std::optional<Solar> lunarToSolar(const Lunar& lunar);

  // Day number of a proleptic Gregorian date (March-based year) and its inverse.
  [[nodiscard]] static long long solarToInt(long long year, long long month, long long day);
  [[nodiscard]] static Solar solarFromInt(long long dayNumber);

  static constexpr int kTableSize = 225;
  // Element 0 is the base year 1887; element i describes lunar year 1887 + i.
  // Month lengths: bits 12..0 are the year's months in order (set = 30 days, clear =
  // 29); bits 13-16 hold the leap month's number, 0 when the year has none.
  [[nodiscard]] static std::span<const int, kTableSize> lunarMonthDays();
  // The solar date of each lunar new year, packed as year * 512 + month * 32 + day.
  [[nodiscard]] static std::span<const int, kTableSize> solar11();
};

}  // namespace moravin
