/*
 * Finds the dates of a year's 24 solar terms by evaluating a series for the sun's longitude and
 * searching for the moment each multiple of 15 degrees is reached. A date check gets the year's
 * list of terms, computed afresh or kept per year and offset, and scans it for the month and day.
 * The search counts days from the start of the year, and its result is moved to local time before
 * being split into a date. February's length in the month table is shared state, so it must be set
 * for the year before the table is read.
 */
#include "engine/calendar_lunar_solar_terms.h"

#include <cmath>

#include "engine/calendar_platform_api.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kJ2000 = 2451544.5;  // day origin of the series: 2000-01-01 00:00 minus half a day

// Sun's longitude series: amplitude A, rate B (degrees per Julian century),
// phase C (degrees). Rows 0 and 4 are multiplied by T.
constexpr double g_ArrQR24SekkiSla[18] = {36000.7695, 280.4659, 1.9147, 0.02,   -0.0048, 0.002,
                                          0.0018,     0.0018,   0.0015, 0.0013, 0.0007,  0.0007,
                                          0.0007,     0.0006,   0.0005, 0.0005, 0.0004,  0.0004};
constexpr double g_ArrQR24SekkiSlb[18] = {0,     0,     35999.05, 71998.1, 35999, 32964, 19,   445267, 45038,
                                          22519, 65929, 3035,     9038,    33718, 155,   2281, 29930,  31557};
constexpr double g_ArrQR24SekkiSlc[18] = {0,   0,  267.52, 265.1, 268, 158, 159, 208, 254,
                                          352, 45, 110,    64,    316, 118, 221, 48,  161};

// The walk of _Sunlongdays starts a few days before the term and moves a day at a
// time; a year has at most 366 days.
constexpr int kMaxDaySteps = 400;

constexpr int kTermCount = 24;

// Every fourth year is leap up to 1582; after that a century year must divide by 400, so 1500 and
// 2000 are leap and 1900 is not.
bool isLeapYear(double year) {
  const auto y = static_cast<long long>(year);
  if (y % 4 != 0) return false;
  if (y > 1582 && y % 100 == 0) return y % 400 == 0;
  return true;
}

}  // namespace

CCalendarLunarSolarTerms::CCalendarLunarSolarTerms() = default;

void CCalendarLunarSolarTerms::setYear(double year) { monthDays_[1] = isLeapYear(year) ? 29 : 28; }

double CCalendarLunarSolarTerms::_GetSolarMonthDays(double year, double month) {
  setYear(year);
  const int m = static_cast<int>(month);
  if (m < 1 || m > 12) return 0;
  return monthDays_[m - 1];
}

double CCalendarLunarSolarTerms::_GetYearDays(double year, double month, double base) {
  setYear(year);
  const int m = static_cast<int>(month);
  for (int i = 1; i < m && i <= 12; ++i) base += monthDays_[i - 1];
  return base;
}

// The result is the day before 1 January, so adding a day of the year gives its day number: for
// 2000, 2451556 - 10 - 3 + 0 = 2451543, and 1 January is 2451544.
double CCalendarLunarSolarTerms::yearOrigin(double year) {
  double origin = std::floor(365.25 * (year - 1) + 0.1) + 1721422;
  if (origin >= 2299160) origin -= 10;  // the Gregorian reform dropped ten days
  if (year - 1 >= 1600) {
    const double u = year - 1 - 1600 + 0.1;
    origin = origin - std::floor(u / 100) + std::floor(u / 400);
  }
  return origin;
}

double CCalendarLunarSolarTerms::_Ymd2Jd(double year, double month, double day) {
  return _GetYearDays(year, month, yearOrigin(year)) + day;
}

double CCalendarLunarSolarTerms::_deltaT(double year) { return (year - 1990) * 0.44 + 58; }

double CCalendarLunarSolarTerms::_SunMLong(double days) {
  const double t = days / 36525.0;
  double s = 0;
  // Row 0 has rate and phase 0, so its cosine is 1 and it adds the mean motion. Counting down adds
  // the small terms before the large ones.
  for (int i = 17; i >= 0; --i) {
    const double a = (i == 0 || i == 4) ? g_ArrQR24SekkiSla[i] * t : g_ArrQR24SekkiSla[i];
    s += a * std::cos((g_ArrQR24SekkiSlb[i] * t + g_ArrQR24SekkiSlc[i]) * kDegToRad);
  }
  return s - std::floor(s / 360) * 360;
}

double CCalendarLunarSolarTerms::_SunLong(double days) {
  // Nutation in longitude and aberration (the 1934 term is the moon's node).
  double l = _SunMLong(days) + (0.0048 * std::cos((1934 * days / 36525.0 + 145) * kDegToRad) - 0.0057);
  // The correction is a hundredth of a degree, so each loop runs at most once.
  while (l < 0) l += 360;
  while (l >= 360) l -= 360;
  return l;
}

double CCalendarLunarSolarTerms::_Sunlongdays(double year, double longitude) {
  const double d = yearOrigin(year) - kJ2000;
  const double b = longitude;
  double g = _SunLong(d);
  // A target below the longitude at the year's start (about 279) lies beyond the 360 to 0
  // crossing, so a full turn is added. For 0 that leaves some 81 degrees and the walk starts near
  // day 73; for 270 it starts near day 316 and takes about forty steps.
  const double h = b < g ? -360 : 0;
  double n = std::floor((b - g - h) * 0.9);  // 0.9 < 365/360: starts before the term
  double o = g;
  double m = g;
  for (int step = 0; step < kMaxDaySteps; ++step) {
    o = _SunLong(d + n);
    if (b <= o) {
      m = o < g ? g + h : g;  // o < g: the day crossed 360 -> 0
      // For a target of 0 every o passes the first test, so only a previous longitude below b
      // shows that the term was reached in this step.
      if (b > m) break;
    }
    n += 1;
    g = o;
  }
  // Interpolates back from the end of the step, then corrects once more with the longitude found
  // there.
  n += (b - o) / (o - m);
  const double w = _SunLong(d + n);
  return n + (b - w) / (o - m);
}

double CCalendarLunarSolarTerms::_GetDays2MD(double year, double dayOfYear) {
  setYear(year);
  double day = std::floor(dayOfYear);
  if (day < 1) return 100 + day;
  // Day 60 leaves 29 after January, giving 229 in a leap year and 301 in a common one.
  for (int m = 1; m <= 12; ++m) {
    if (day <= monthDays_[m - 1]) return m * 100 + day;
    day -= monthDays_[m - 1];
  }
  return 1300 + day;  // beyond 31 December: matches no date
}

bool CCalendarLunarSolarTerms::_GetSekkiByYear(double year, tag24SekkiResult* out) {
  if (!out || year < kFirstYear || year > kLastYear) return false;
  setYear(year);
  const double z = CalendarPlatformApi::PlatformGetTimeZoneValue();
  const double dt = _deltaT(year) / 86400.0;
  for (int i = 0; i < kTermCount; ++i) {
    double longitude = 285 + 15 * i;
    if (longitude >= 360) longitude -= 360;
    // Subtracting dt turns the series' dynamical time into universal time, and z / 24 moves it to
    // local time; both can change the date.
    const double a = _Sunlongdays(year, longitude) + z / 24.0 - dt;
    const double dayOfYear = std::floor(a);
    const double r = _GetDays2MD(year, dayOfYear);
    tag24SekkiItem& item = out->items[i];
    item.longitude = longitude;
    item.year = static_cast<int32_t>(year);
    item.month = static_cast<int32_t>(std::floor(r / 100));
    item.day = static_cast<int32_t>(std::fmod(r, 100));
    item.hour = static_cast<int32_t>(std::floor((a - dayOfYear) * 24 + 0.5));
    item.index = i;
  }
  return true;
}

namespace {

ESolarKyureki24 TermOn(const tag24SekkiResult& terms, int month, int day) {
  for (const tag24SekkiItem& item : terms.items) {
    if (item.month == month && item.day == day) return item.index;
  }
  return -1;
}

}  // namespace

ESolarKyureki24 CCalendarLunarSolarTerms::Check24Sekki(int year, int month, int day) {
  if (year < kFirstYear || year > kLastYear) return -1;
  tag24SekkiResult terms;
  if (!_GetSekkiByYear(year, &terms)) return -1;
  return TermOn(terms, month, day);
}

ESolarKyureki24 CCalendarLunarSolarTerms::Check24SekkiFromTables(int year, int month, int day) {
  if (year < kFirstYear || year > kLastYear) return -1;
  const auto zone = static_cast<int32_t>(CalendarPlatformApi::PlatformGetTimeZoneValue());
  const auto [entry, fresh] = termTables_.try_emplace({year, zone});
  // The range check above means this fill succeeds, so a year outside the range never leaves a
  // blank entry in the map.
  if (fresh) _GetSekkiByYear(year, &entry->second);
  return TermOn(entry->second, month, day);
}
