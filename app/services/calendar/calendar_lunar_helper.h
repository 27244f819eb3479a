// Which lunar date a solar date is, and which solar date a lunar date is, as the engine
// converts them, remembered in two maps (solar key -> lunar key and back) that are
// filled 181 days at a time and only grow. Each thread has its own pair of maps (the
// agenda worker never touches the UI thread's), and each engine time zone its own, so an
// answer computed in one zone is never served in another. Static operations; the engine
// calls are serialised by the binding.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "services/calendar/model/zqc_lunar_date.h"
#include "services/calendar/model/zqc_solar_date.h"

namespace moravin {

class CalendarLunarHelper final {
 public:
  // The stored copy of the solar-to-lunar map, only ever read.
  static constexpr const char* kStoredKey = "solar_lunar";
  // A fill converts the days from kWindowRadius before to kWindowRadius after its centre.
  static constexpr int kWindowRadius = 90;

  CalendarLunarHelper() = delete;

  // Nothing when the date is still unknown after a fill (or the engine cannot be reached,
  // logged).
  [[nodiscard]] static std::optional<ZqcLunarDate> solar2Lunar(const ZqcSolarDate& date);
  // Nothing for a lunar date that does not exist (a leap month in a year without one,
  // day 30 of a short month) or when the engine cannot be reached.
  [[nodiscard]] static std::optional<ZqcSolarDate> lunar2Solar(const ZqcLunarDate& date);

  // Converts the 181 days centred on year, month and day (read as a Gregorian date,
  // rolled over the calendar way) that the maps lack. Throws OrlentaError when the
  // engine cannot be reached; the days converted before stay.
  static void makeLunars(const ZqcSolarDate& centre);

  // Loads the stored copy into the maps of the calling thread and the engine's current
  // zone, once: only while the solar-to-lunar map is still empty. A copy that is not a
  // JSON object of solar keys mapping to lunar keys is ignored with a log line.
  static void initLunarHelper();
  // The stored text under "solar_lunar", or the empty text.
  [[nodiscard]] static std::string getSolarLunar();

  // Entries of the calling thread's maps for the engine's current zone (tests, bench).
  [[nodiscard]] static std::size_t solarCount();
  [[nodiscard]] static std::size_t lunarCount();
  // Empties every map of the calling thread (tests).
  static void resetForTest();
};

}  // namespace moravin
