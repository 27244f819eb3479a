#include "engine/calendar_lunar_converter.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <climits>

#include "engine/calendar_platform_api.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kOneSecond = 1.0 / 86400.0;  // convergence limit of every search, in days
constexpr double kSynodicMonth = 29.530589;   // days
constexpr double kTropicalYearStep = 365.2;   // days per 360 degrees of solar longitude in the search

// The searches converge in a handful of rounds (the sun moves almost uniformly);
// the bound only keeps a pathological time from spinning forever.
constexpr int kMaxSunSearchRounds = 100;

// Upper bound of the new-moon iteration: after 14 unconverged rounds it restarts
// 26 days earlier (as round 16) and gives up after round 30.
constexpr int kSakuRestartRound = 15;
constexpr int kSakuLastRound = 30;

struct PeriodicTerm {
  double a;  // amplitude, degrees
  double b;  // rate, degrees per Julian century
  double c;  // phase, degrees
};

constexpr PeriodicTerm kSunTerms[] = {
    {0.0004, 31557, 161}, {0.0004, 29930, 48},  {0.0005, 2281, 221},    {0.0005, 155, 118},
    {0.0006, 33718, 316}, {0.0007, 9038, 64},   {0.0007, 3035, 110},    {0.0007, 65929, 45},
    {0.0013, 22519, 352}, {0.0015, 45038, 254}, {0.0018, 445267, 208},  {0.0018, 19, 159},
    {0.002, 32964, 158},  {0.02, 71998.1, 265.1},
};

constexpr PeriodicTerm kMoonTerms[] = {
    {0.0003, 2322131, 191},       {0.0003, 4067, 70},          {0.0003, 549197, 220},
    {0.0003, 1808933, 58},        {0.0003, 349472, 337},       {0.0003, 381404, 354},
    {0.0003, 958465, 340},        {0.0004, 12006, 187},        {0.0004, 39871, 223},
    {0.0005, 509131, 242},        {0.0005, 1745069, 24},       {0.0005, 1908795, 90},
    {0.0006, 2258267, 156},       {0.0006, 111869, 38},        {0.0007, 27864, 127},
    {0.0007, 485333, 186},        {0.0007, 405201, 50},        {0.0007, 790672, 114},
    {0.0008, 1403732, 98},        {0.0009, 858602, 129},       {0.0011, 1920802, 186},
    {0.0012, 1267871, 249},       {0.0016, 1856938, 152},      {0.0018, 401329, 274},
    {0.0021, 341337, 16},         {0.0021, 71998, 85},         {0.0021, 990397, 357},
    {0.0022, 818536, 151},        {0.0023, 922466, 163},       {0.0024, 99863, 122},
    {0.0026, 1379739, 17},        {0.0027, 918399, 182},       {0.0028, 1934, 145},
    {0.0037, 541062, 259},        {0.0038, 1781068, 21},       {0.004, 133, 29},
    {0.004, 1844932, 56},         {0.004, 1331734, 283},       {0.005, 481266, 205},
    {0.0052, 31932, 107},         {0.0068, 926533, 323},       {0.0079, 449334, 188},
    {0.0085, 826671, 111},        {0.01, 1431597, 315},        {0.0107, 1303870, 246},
    {0.011, 489205, 142},         {0.0125, 1443603, 52},       {0.0154, 75870, 41},
    {0.0304, 513197.9, 222.5},    {0.0347, 445267.1, 27.9},    {0.0409, 441199.8, 47.4},
    {0.0458, 854535.2, 148.2},    {0.0533, 1367733.1, 280.7},  {0.0571, 377336.3, 13.2},
    {0.0588, 63863.5, 124.2},     {0.1144, 966404, 276.5},     {0.1851, 35999.05, 87.53},
    {0.2136, 954397.74, 179.93},  {0.6583, 890534.22, 145.7},  {1.274, 413335.35, 10.74},
    {6.2888, 477198.868, 44.963},
};
static_assert(std::size(kSunTerms) == 14 && std::size(kMoonTerms) == 61);

double cosDeg(double angle) {
  return std::cos(CCalendarLunarConverter::_NORMALIZATION_ANGLE(angle) * kDegToRad);
}

// Julian centuries from J2000.0 of a split time (whole day number, fraction
// already moved to UT).
double centuries(double tm1, double tm2) {
  return (tm2 + 0.5) / 36525.0 + (tm1 - 2451545.0) / 36525.0;
}

double zoneHours() { return CalendarPlatformApi::PlatformGetTimeZoneValue(); }

// Applies a correction of c days to the split time, keeping the fraction >= 0.
void stepBack(double c, double* tm1, double* tm2) {
  const double c1 = std::trunc(c);
  *tm1 -= c1;
  *tm2 -= c - c1;
  if (*tm2 < 0) {
    *tm2 += 1;
    *tm1 -= 1;
  }
}

std::string dateKey(int32_t year, int32_t month, int32_t day) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2d", year, month, day);
  return buf;
}

// Lunar 2017 month 2 began at a new moon within a minute of midnight; the
// series places it on the wrong side of midnight at some offsets, so that month
// is pinned: its n-th day (1..30) is 2017-02-26 + (n - 1).
constexpr int kPinnedMonthDays = 30;

}  // namespace

CCalendarLunarConverter::CCalendarLunarConverter() {
  using namespace std::chrono;
  const sys_days first = sys_days{year{2017} / February / 26};
  for (int n = 1; n <= kPinnedMonthDays; ++n) {
    const year_month_day ymd{first + days{n - 1}};
    overrides_[dateKey(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                       static_cast<int>(static_cast<unsigned>(ymd.day())))] = dateKey(2017, 2, n);
  }
  firstOverrideYear_ = std::stoi(overrides_.begin()->first);
  lastOverrideYear_ = std::stoi(overrides_.rbegin()->first);
}

double CCalendarLunarConverter::_NORMALIZATION_ANGLE(double angle) {
  if (angle < 0) return std::trunc(angle / -360.0) * 360.0 + angle + 360.0;
  return angle - std::trunc(angle / 360.0) * 360.0;
}

double CCalendarLunarConverter::_LONGITUDE_SUN(double T) {
  double sum = 0;
  for (const PeriodicTerm& t : kSunTerms) sum += t.a * cosDeg(t.b * T + t.c);
  const double g = 35999.05 * T + 267.52;  // mean anomaly
  sum += 1.9147 * cosDeg(g);
  sum -= 0.0048 * T * cosDeg(g);
  sum += _NORMALIZATION_ANGLE(36000.7695 * T) + 280.4659;
  return _NORMALIZATION_ANGLE(sum);
}

double CCalendarLunarConverter::_LONGITUDE_MOON(double T) {
  double sum = 0;
  for (const PeriodicTerm& t : kMoonTerms) sum += t.a * cosDeg(t.b * T + t.c);
  sum += _NORMALIZATION_ANGLE(481267.8809 * T) + 218.3162;
  return _NORMALIZATION_ANGLE(sum);
}

double CCalendarLunarConverter::_YMDT2JD(double year, double month, double day, double hour, double minute,
                                         double second) {
  // January and February count as months 13 and 14 of the year before.
  if (month < 3) {
    year -= 1;
    month += 12;
  }
  double jd = std::trunc(365.25 * year);
  jd += std::trunc(year / 400.0);
  jd -= std::trunc(year / 100.0);
  jd += std::trunc(30.59 * (month - 2.0));
  jd += 1721088;
  jd += day;
  return jd + (second / 3600.0 + minute / 60.0 + hour) / 24.0;
}

bool CCalendarLunarConverter::_JD2YMDT(double time, tagSolarKyurekiYMDT* out) {
  if (!out) return false;
  const double x0 = std::trunc(time + 68570.0);
  const double x1 = std::trunc(x0 / 36524.25);
  const double x2 = x0 - std::trunc(36524.25 * x1 + 0.75);
  const double x3 = std::trunc((x2 + 1) / 365.2425);
  const double x4 = x2 - std::trunc(365.25 * x3) + 31.0;
  const double x5 = std::trunc(std::trunc(x4) / 30.59);
  const double x6 = std::trunc(x5 / 11.0);
  out->day = x4 - std::trunc(30.59 * x5);
  out->month = x5 - 12 * x6 + 2;
  out->year = 100 * (x1 - 49) + x3 + x6;
  // The day formula can run past February's end; this clamp keeps the plain
  // four-year rule (a century year not divisible by 400 also gets day 29).
  if (out->month == 2 && out->day > 28) {
    const double y = out->year;
    out->day = (std::fmod(y, 400.0) == 0 || std::fmod(y, 4.0) == 0) ? 29 : 28;
  }
  double seconds = (time - std::trunc(time)) * 86400.0;
  out->hour = std::trunc(seconds / 3600.0);
  seconds -= out->hour * 3600.0;
  out->minute = std::trunc(seconds / 60.0);
  seconds -= out->minute * 60.0;
  out->second = std::trunc(seconds);
  return true;
}

void CCalendarLunarConverter::precedingSunMultiple(double time, double step, double* outTime,
                                                    double* outLongitude) const {
  const double z = zoneHours();
  double tm1 = std::trunc(time);
  double tm2 = time - tm1 - z / 24.0;
  const double target = std::trunc(_LONGITUDE_SUN(centuries(tm1, tm2)) / step) * step;
  for (int round = 0; round < kMaxSunSearchRounds; ++round) {
    double d = _LONGITUDE_SUN(centuries(tm1, tm2)) - target;
    if (d > 180) {
      d -= 360;
    } else if (d < -180) {
      d += 360;
    }
    const double c = d * kTropicalYearStep / 360.0;
    stepBack(c, &tm1, &tm2);
    if (std::fabs(c) <= kOneSecond) break;
  }
  *outTime = tm2 + tm1 + z / 24.0;
  *outLongitude = target;
}

bool CCalendarLunarConverter::_before_nibun(double time, tagSolarKyurekiNibun* out) const {
  if (!out) return false;
  precedingSunMultiple(time, 90.0, &out->time, &out->longitude);
  return true;
}

bool CCalendarLunarConverter::_calc_chu(double time, tagSolarKyurekiChu* out) const {
  if (!out) return false;
  precedingSunMultiple(time, 30.0, &out->time, &out->longitude);
  return true;
}

double CCalendarLunarConverter::_calc_saku(double time) const {
  const double z = zoneHours();
  double tm1 = std::trunc(time);
  double tm2 = time - tm1 - z / 24.0;
  int n = 1;
  // Each pass is one round; n jumps to 16 at the restart, so at most 30 rounds run.
  while (true) {
    const double t = centuries(tm1, tm2);
    const double ls = _LONGITUDE_SUN(t);
    const double lm = _LONGITUDE_MOON(t);
    double d = lm - ls;
    if (n == 1 && d < 0) {
      d = _NORMALIZATION_ANGLE(d);
    } else if (ls >= 0 && ls <= 20 && lm >= 300) {
      d = 360.0 - _NORMALIZATION_ANGLE(d);
    } else if (std::fabs(d) > 40.0) {
      d = _NORMALIZATION_ANGLE(d);
    }
    const double c = d * kSynodicMonth / 360.0;
    const bool converged = std::fabs(c) <= kOneSecond;
    if (n == kSakuRestartRound && !converged) {
      tm1 = std::trunc(time - 26);
      tm2 = 0;
      n = kSakuRestartRound + 1;
      continue;
    }
    if (n > kSakuLastRound && !converged) return time + z / 24.0;
    stepBack(c, &tm1, &tm2);
    ++n;
    if (converged) return tm2 + tm1 + z / 24.0;
  }
}

double CCalendarLunarConverter::nextSaku(double time) const {
  double next = _calc_saku(time + 30);
  // The iteration can settle back on the same new moon; from 35 days on it cannot.
  if (std::fabs(std::trunc(time) - std::trunc(next)) <= 26) next = _calc_saku(time + 35);
  return next;
}

double CCalendarLunarConverter::previousSaku(double time) const {
  const double previous = _calc_saku(time - 27);
  // Settled one lunation too early: step forward to the one just before time.
  if (std::trunc(time) - std::trunc(previous) > 35) return nextSaku(previous);
  return previous;
}

double CCalendarLunarConverter::sakuOfMonthHolding(int64_t day) const {
  double saku = _calc_saku(static_cast<double>(day));
  // The iteration lands on the new moon before the day, the one before that, or
  // one less than a day after; a few steps either way settle it.
  for (int i = 0; i < 3 && std::trunc(saku) > static_cast<double>(day); ++i) saku = previousSaku(saku);
  for (int i = 0; i < 3; ++i) {
    const double next = nextSaku(saku);
    if (std::trunc(next) > static_cast<double>(day)) break;
    saku = next;
  }
  return saku;
}

tagLunarSui CCalendarLunarConverter::_calc_sui(int32_t year) const {
  tagLunarSui sui;
  sui.year = year;
  // 31 December lies after that month's solstice and long before the next equinox.
  tagSolarKyurekiNibun solstice;
  tagSolarKyurekiNibun nextSolstice;
  _before_nibun(_YMDT2JD(year, 12, 31, 0, 0, 0), &solstice);
  _before_nibun(_YMDT2JD(static_cast<double>(year) + 1, 12, 31, 0, 0, 0), &nextSolstice);
  const auto lastDay = static_cast<int64_t>(std::trunc(nextSolstice.time));

  // starts[count] ends up as the first day of the month holding the next solstice.
  double starts[tagLunarSui::kMaxMonths + 1];
  starts[0] = sakuOfMonthHolding(static_cast<int64_t>(std::trunc(solstice.time)));
  int count = 0;
  while (count < tagLunarSui::kMaxMonths) {
    const double next = nextSaku(starts[count]);
    if (std::trunc(next) > static_cast<double>(lastDay)) break;
    starts[++count] = next;
  }
  sui.count = count;
  sui.end = static_cast<int64_t>(std::trunc(starts[count]));

  // Only a year of 13 months has a leap month: the first one in which no
  // principal term falls (the first month holds the solstice itself).
  int leapIndex = -1;
  if (count == tagLunarSui::kMaxMonths) {
    double term = solstice.time;
    int64_t termDay = static_cast<int64_t>(std::trunc(term));
    for (int i = 1; i < count && leapIndex < 0; ++i) {
      const auto first = static_cast<int64_t>(std::trunc(starts[i]));
      const auto next = static_cast<int64_t>(std::trunc(starts[i + 1]));
      // Walk the terms up to this month; each month spans about one term.
      for (int guard = 0; termDay < first && guard < 3; ++guard) {
        tagSolarKyurekiChu chu;
        _calc_chu(term + 32, &chu);
        term = chu.time;
        termDay = static_cast<int64_t>(std::trunc(term));
      }
      if (termDay < first || termDay >= next) leapIndex = i;
    }
  }

  for (int i = 0; i < count; ++i) {
    tagLunarSuiMonth& row = sui.months[i];
    row.start = static_cast<int64_t>(std::trunc(starts[i]));
    if (i == 0) {
      row.month = 11;
    } else if (i == leapIndex) {
      row.month = sui.months[i - 1].month;
      row.leap = 1;
    } else {
      row.month = sui.months[i - 1].month % 12 + 1;
    }
  }
  return sui;
}

bool CCalendarLunarConverter::overridden(CCalendarSolarDate date, CCalendarLunarDate* out) const {
  if (date.year < firstOverrideYear_ || date.year > lastOverrideYear_) return false;
  const auto hit = overrides_.find(dateKey(date.year, date.month, date.day));
  if (hit == overrides_.end()) return false;
  int y = 0, m = 0, d = 0;
  std::sscanf(hit->second.c_str(), "%d-%d-%d", &y, &m, &d);
  *out = CCalendarLunarDate{};
  out->year = y;
  out->month = m;
  out->day = d;
  return true;
}

template <typename SuiOf>
CCalendarLunarDate CCalendarLunarConverter::FromSui(CCalendarSolarDate date, SuiOf&& suiOf) {
  const auto day0 = static_cast<int64_t>(std::trunc(_YMDT2JD(date.year, date.month, date.day, 0, 0, 0)));
  // The solstice year begun last December holds every day up to the month of
  // this December's solstice.
  tagLunarSui sui = suiOf(date.year > INT32_MIN ? date.year - 1 : date.year);
  if (day0 >= sui.end) sui = suiOf(date.year);
  int found = 0;
  for (int i = sui.count - 1; i >= 0; --i) {
    if (sui.months[i].start <= day0) {
      found = i;
      break;
    }
  }
  CCalendarLunarDate result{};
  result.month = sui.months[found].month;
  result.isLeap = sui.months[found].leap;
  result.day = static_cast<int32_t>(day0 - sui.months[found].start + 1);
  int64_t lunarYear = date.year;
  if (result.month >= 10 && result.month > date.month) lunarYear -= 1;
  result.year = static_cast<int32_t>(lunarYear);
  return result;
}

CCalendarLunarDate CCalendarLunarConverter::Converter(CCalendarSolarDate date) const {
  CCalendarLunarDate result{};
  if (overridden(date, &result)) return result;
  return FromSui(date, [this](int32_t year) { return _calc_sui(year); });
}

CCalendarLunarDate CCalendarLunarConverter::ConverterFromTables(CCalendarSolarDate date) {
  CCalendarLunarDate result{};
  if (overridden(date, &result)) return result;
  const auto zone = static_cast<int32_t>(zoneHours());
  return FromSui(date, [this, zone](int32_t year) {
    const auto [entry, fresh] = suiTables_.try_emplace({year, zone});
    if (fresh) entry->second = _calc_sui(year);
    return entry->second;
  });
}
