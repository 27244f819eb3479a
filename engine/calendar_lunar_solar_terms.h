// The 24 solar terms: which term (index 0 = sun at 285 degrees) falls on a
// Gregorian date at the engine's time-zone offset, for years 1800-2099. Owned by
// the calendar logic; engine calling thread only (it rewrites its month table).
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "engine/calendar_lunar_converter.h"

// -1 for no term, else the index 0-23.
using ESolarKyureki24 = int32_t;

// One term of a year: the longitude reached and its local date and hour.
struct tag24SekkiItem {
  double longitude = 0;
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
  int32_t hour = 0;  // 0-24; 24 stays on the same day
  int32_t index = 0;
};

// The 24 terms of one year in index order.
struct tag24SekkiResult {
  tag24SekkiItem items[24];
};

class CCalendarLunarSolarTerms : public CCalendarLunarConverter {
 public:
  static constexpr int kFirstYear = 1800;
  static constexpr int kLastYear = 2099;

  CCalendarLunarSolarTerms();

  // Index of the term on that date, -1 for none or a year outside 1800-2099.
  // Computes the year's terms on every call.
  [[nodiscard]] ESolarKyureki24 Check24Sekki(int year, int month, int day);
  // The same answer from the year's terms computed once per (year, offset) and kept.
  [[nodiscard]] ESolarKyureki24 Check24SekkiFromTables(int year, int month, int day);
  // Years whose terms Check24SekkiFromTables holds.
  [[nodiscard]] size_t TermTableEntries() const { return termTables_.size(); }

  // Fills the 24 terms of the year; false (nothing filled) without out or
  // outside 1800-2099.
  bool _GetSekkiByYear(double year, tag24SekkiResult* out);
  // Day of the year (1.0 = 1 January 00:00, with fraction) at which the sun
  // reaches the longitude.
  [[nodiscard]] double _Sunlongdays(double year, double longitude);
  // month * 100 + day of a whole day of the year; below 1 gives 100 + day.
  [[nodiscard]] double _GetDays2MD(double year, double dayOfYear);
  // Series longitude at a count of days from J2000.0, with the correction term.
  [[nodiscard]] static double _SunLong(double days);
  // The series sum alone, reduced to [0, 360).
  [[nodiscard]] static double _SunMLong(double days);
  // Dynamical minus universal time, seconds.
  [[nodiscard]] static double _deltaT(double year);
  [[nodiscard]] double _Ymd2Jd(double year, double month, double day);
  [[nodiscard]] double _GetYearDays(double year, double month, double base);
  [[nodiscard]] double _GetSolarMonthDays(double year, double month);

 private:
  // Sets February's length for the year; every computation calls it first.
  void setYear(double year);
  // Day number of day 0 of the year, with the Gregorian corrections.
  [[nodiscard]] static double yearOrigin(double year);

  int32_t monthDays_[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // (year, offset in hours) -> the year's 24 terms at that offset.
  std::map<std::pair<int32_t, int32_t>, tag24SekkiResult> termTables_;
};
