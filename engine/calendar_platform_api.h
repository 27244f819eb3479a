// Date services of the engine over the local calendar and clock, and the engine's
// time-zone value. Static and unlocked: the exported functions serialise all calls.
#pragma once

#include <cstdint>
#include <ctime>

#include "orlenta/orlenta_api.h"

// The engine's time zone in whole hours east of UTC; kTimeZoneUnset until a
// language start or the first reading of today sets it, then kept for the process.
inline constexpr int32_t kTimeZoneUnset = 10000;
extern int32_t g_mac_timezone;

class CalendarPlatformApi {
 public:
  using NowSource = std::time_t (*)();

  // Current local date and weekday (0 Sunday); fixes an unset time zone from the
  // local UTC offset. Leaves the outputs unchanged when local time cannot be formed.
  static void GetTodayDate(int32_t& year, int32_t& month, int32_t& day, int32_t& dayOfWeek);

  // Rolls days and months beyond their range over (2024-02-31 -> 2024-03-02) and
  // gives the weekday. Leaves everything unchanged when the date cannot be formed.
  static void FixDateAndGetWeek(int32_t& year, int32_t& month, int32_t& day, int32_t& dayOfWeek);

  // The (normalised) date moved by offset calendar days. False, with the outputs
  // unchanged, when the result lies outside the representable calendar.
  static bool GetNewDateByOffsetDays(int32_t year, int32_t month, int32_t day, int64_t offset, int32_t& outYear,
                                     int32_t& outMonth, int32_t& outDay, int32_t& outDayOfWeek);
  // Record form: all fields 0 when the date cannot be formed.
  [[nodiscard]] static CCalendarSolarDate GetNewDateByOffsetDays(CCalendarSolarDate date, int64_t offset);

  // The Gregorian leap-year rule, also before its introduction (proleptic).
  [[nodiscard]] static constexpr bool IsLeapYear(int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  }

  // g_mac_timezone as a double. An unset zone is fixed from the local offset first,
  // so lunar and solar-term arithmetic never works in the 10000 sentinel.
  [[nodiscard]] static double PlatformGetTimeZoneValue();
  // Sets an unset zone from the local UTC offset (seconds / 3600, toward zero).
  static void ResolveTimeZone();

  // Where "now" comes from; nullptr restores the system clock. Lets tests fix today.
  static void SetNowSource(NowSource source);

 private:
  static bool LocalNow(std::tm& out);
};
