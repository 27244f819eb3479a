// Gregorian date -> Chinese-style lunisolar date, computed astronomically on
// every call at the engine's time-zone offset (no cache; the facade memoises).
// Not thread-safe on its own: used on the engine's calling thread under its lock.
#pragma once

#include <map>
#include <string>

#include "orlenta/orlenta_api.h"

// A moment at which the sun reached a multiple of 90 degrees.
struct tagSolarKyurekiNibun {
  double time = 0;       // day number with fraction, engine local time
  double longitude = 0;  // 0, 90, 180 or 270
};

// A moment at which the sun reached a multiple of 30 degrees (principal term).
struct tagSolarKyurekiChu {
  double time = 0;
  double longitude = 0;
};

struct tagSolarKyurekiYMDT {
  double year = 0;
  double month = 0;
  double day = 0;
  double hour = 0;
  double minute = 0;
  double second = 0;
};

class CCalendarLunarConverter {
 public:
  CCalendarLunarConverter();

  // Lunar date of the day; every date converts (dayOfWeek is not read).
  [[nodiscard]] CCalendarLunarDate Converter(CCalendarSolarDate date) const;

  // Day number of a civil date (2000-01-01 is 2451544) plus the clock time as
  // a fraction of a day.
  [[nodiscard]] static double _YMDT2JD(double year, double month, double day, double hour, double minute,
                                       double second);
  // Inverse of the day-number formula; false only when out is missing.
  static bool _JD2YMDT(double time, tagSolarKyurekiYMDT* out);

  // Last equinox or solstice at or before time.
  bool _before_nibun(double time, tagSolarKyurekiNibun* out) const;
  // Last principal term (multiple of 30 degrees) at or before time.
  bool _calc_chu(double time, tagSolarKyurekiChu* out) const;
  // The new moon the iteration started at time converges on: usually the last
  // one before time, sometimes the one before that or one less than a day after.
  [[nodiscard]] double _calc_saku(double time) const;

  // Apparent ecliptic longitudes in degrees [0, 360) at T Julian centuries
  // from J2000.0.
  [[nodiscard]] static double _LONGITUDE_SUN(double T);
  [[nodiscard]] static double _LONGITUDE_MOON(double T);
  [[nodiscard]] static double _NORMALIZATION_ANGLE(double angle);

 private:
  // Shared search of _before_nibun and _calc_chu for a step of 90 or 30 degrees.
  void precedingSunMultiple(double time, double step, double* outTime, double* outLongitude) const;

  // Date text "yyyy-MM-dd" -> lunar date text; days the computation gets wrong.
  std::map<std::string, std::string> overrides_;
};
