#include "services/calendar/model/zqc_solar_date.h"

#include <algorithm>
#include <cstdio>

namespace moravin {
namespace {

using namespace std::chrono;

// Reads up to nine digits (an int never overflows); false when none are there.
bool readNumber(std::string_view text, std::size_t& at, int& out) {
  constexpr std::size_t kMaxDigits = 9;
  std::size_t digits = 0;
  long long value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    if (++digits > kMaxDigits) return false;
    value = value * 10 + (text[at] - '0');
    ++at;
  }
  out = static_cast<int>(value);
  return digits > 0;
}

// Year, month and day rolled over the calendar way: month 13 is January of the next
// year, day 0 the last day of the previous month.
// Inputs are bounded first (years +-30000, days +-1,000,000) so that nothing outside the
// calendar types' range is formed from a damaged record.
year_month_day normalise(long long y, long long m, long long d) {
  constexpr long long kMaxYear = 30000;
  constexpr long long kMaxMonths = 12 * kMaxYear;
  constexpr long long kMaxDays = 1'000'000;
  long long months = std::clamp(y * 12 + (m - 1), -kMaxMonths, kMaxMonths);
  d = std::clamp(d, -kMaxDays, kMaxDays);
  long long yearPart = months >= 0 ? months / 12 : -((-months + 11) / 12);
  const long long monthPart = months - yearPart * 12;  // 0..11
  const sys_days first{year{static_cast<int>(yearPart)} / month{static_cast<unsigned>(monthPart + 1)} / day{1}};
  return year_month_day{first + days{d - 1}};
}

}  // namespace

std::optional<ZqcSolarDate> ZqcSolarDate::parseString(std::string_view text) {
  std::size_t at = 0;
  int y = 0;
  int m = 0;
  int d = 0;
  if (!readNumber(text, at, y) || at >= text.size() || text[at++] != '-') return std::nullopt;
  if (!readNumber(text, at, m) || at >= text.size() || text[at++] != '-') return std::nullopt;
  if (!readNumber(text, at, d)) return std::nullopt;
  return fromYmd(normalise(y, m, d));
}

ZqcSolarDate ZqcSolarDate::fromYmd(year_month_day date) {
  const weekday wd{sys_days{date}};
  return ZqcSolarDate(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                      static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(wd.c_encoding()));
}

ZqcSolarDate ZqcSolarDate::parseDateTime(const DateTime& dateTime) {
  // DateTime counts Monday 1 .. Sunday 7; the engine Sunday 0.
  return ZqcSolarDate(dateTime.year(), dateTime.month(), dateTime.day(), dateTime.weekday() % 7);
}

ZqcSolarDate ZqcSolarDate::parseSolarDateRaw(const ZqcSolarDateRaw& raw) {
  return ZqcSolarDate(raw.year, raw.month, raw.day, raw.dayOfWeek);
}

std::string ZqcSolarDate::makeKey(int year, int month, int day) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
  return buffer;
}

DateTime ZqcSolarDate::toDateTime() const { return DateTime::local(nYear, nMonth, nDay); }

year_month_day ZqcSolarDate::toYmd() const { return normalise(nYear, nMonth, nDay); }

ZqcSolarDateRaw ZqcSolarDate::toSolarDateRaw() const {
  return Orlenta::shared().createSolarDate(nYear, nMonth, nDay, nDayOfWeek);
}

}  // namespace moravin
