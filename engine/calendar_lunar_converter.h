// Gregorian date -> Chinese-style lunisolar date at the engine's time-zone
// offset. `Converter` computes every answer afresh; `ConverterFromTables` answers
// from the months of each lunar year, computed once per (year, offset) and kept.
// Not thread-safe on its own: used on the engine's calling thread under its lock.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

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

// One month of a solstice year: its first day number, its number 1-12 and
// whether it is the leap month.
struct tagLunarSuiMonth {
  int64_t start = 0;
  int32_t month = 0;
  int32_t leap = 0;
};

// A solstice year: the months from the one holding the December solstice of
// `year` up to the one holding the next December solstice (not included).
// It holds 12 months, or 13 with exactly one of them leap.
struct tagLunarSui {
  static constexpr int kMaxMonths = 13;
  int32_t year = 0;
  int32_t count = 0;
  int64_t end = 0;  // first day of the month holding the next solstice
  tagLunarSuiMonth months[kMaxMonths];
};

class CCalendarLunarConverter {
 public:
  CCalendarLunarConverter();

  // Lunar date of the day; every date converts (dayOfWeek is not read).
  // Computed from scratch on every call.
  [[nodiscard]] CCalendarLunarDate Converter(CCalendarSolarDate date) const;
  // The same answer as Converter, from the solstice years already computed at
  // the current offset (each computed on first need and kept).
  [[nodiscard]] CCalendarLunarDate ConverterFromTables(CCalendarSolarDate date);

  // The months of the solstice year that starts in December of `year`, at the
  // current offset. A leap month is possible only when the year holds 13 new
  // moons; it is then the first month in which no principal term falls.
  [[nodiscard]] tagLunarSui _calc_sui(int32_t year) const;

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

  // Solstice years held by ConverterFromTables.
  [[nodiscard]] size_t SuiTableEntries() const { return suiTables_.size(); }

 private:
  // Shared search of _before_nibun and _calc_chu for a step of 90 or 30 degrees.
  void precedingSunMultiple(double time, double step, double* outTime, double* outLongitude) const;
  // The new moon after the one at `time`, and the one before it.
  [[nodiscard]] double nextSaku(double time) const;
  [[nodiscard]] double previousSaku(double time) const;
  // The new moon that starts the month holding the day.
  [[nodiscard]] double sakuOfMonthHolding(int64_t day) const;
  // The pinned answer for the day, if it has one.
  [[nodiscard]] bool overridden(CCalendarSolarDate date, CCalendarLunarDate* out) const;
  // Which of the two solstice years around the date holds it, computing or
  // fetching each through `sui`, and the date's lunar date in it.
  template <typename SuiOf>
  static CCalendarLunarDate FromSui(CCalendarSolarDate date, SuiOf&& sui);

  // Date text "yyyy-MM-dd" -> lunar date text; days the computation gets wrong.
  std::map<std::string, std::string> overrides_;
  // Years of the table's keys: other dates skip the text look-up.
  int32_t firstOverrideYear_ = 0;
  int32_t lastOverrideYear_ = -1;
  // (year, offset in hours) -> the solstice year computed at that offset.
  std::map<std::pair<int32_t, int32_t>, tagLunarSui> suiTables_;
};
