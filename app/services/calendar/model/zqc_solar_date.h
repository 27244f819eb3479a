// A Gregorian date with its weekday (0 = Sunday .. 6 = Saturday, the engine's numbering)
// and its date key "yyyy-MM-dd", by which the page cache, the lunar look-up and the data
// services name days. Plain value; a new one is all zeros. Any thread, except
// toSolarDateRaw(), which asks the engine.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "orlenta/orlenta.h"
#include "utils/date_util/date_time.h"

namespace moravin {

class ZqcSolarDate {
 public:
  int nYear = 0;
  int nMonth = 0;       // 1-12
  int nDay = 0;         // 1-31
  int nDayOfWeek = 0;   // 0 = Sunday .. 6 = Saturday

  ZqcSolarDate() = default;
  ZqcSolarDate(int year, int month, int day, int dayOfWeek)
      : nYear(year), nMonth(month), nDay(day), nDayOfWeek(dayOfWeek) {}

  // From a text that starts with year, month and day separated by "-" ("2024-03-07",
  // anything after the day ignored); out-of-range fields roll over as in calendar
  // arithmetic (2024-02-30 is 1 March). Nothing when the text does not start so.
  [[nodiscard]] static std::optional<ZqcSolarDate> parseString(std::string_view text);
  // The local calendar fields of `dateTime`.
  [[nodiscard]] static ZqcSolarDate parseDateTime(const DateTime& dateTime);
  [[nodiscard]] static ZqcSolarDate parseSolarDateRaw(const ZqcSolarDateRaw& raw);
  // The normalised date of year, month and day with its engine weekday.
  [[nodiscard]] static ZqcSolarDate fromYmd(std::chrono::year_month_day date);

  // "%04d-%02d-%02d" of year, month and day: 0000-00-00 for a new value.
  [[nodiscard]] std::string make() const { return makeKey(nYear, nMonth, nDay); }
  [[nodiscard]] static std::string makeKey(int year, int month, int day);

  // Local midnight of the date, its fields rolled over as in calendar arithmetic (a
  // lunar date's numbers read as a Gregorian date).
  [[nodiscard]] DateTime toDateTime() const;
  // The same calendar day as toDateTime(), without asking the clock's time zone.
  [[nodiscard]] std::chrono::year_month_day toYmd() const;

  // The engine's record of the four fields, made by the engine's CreateSolarDate.
  // Throws OrlentaError when the engine cannot be reached.
  [[nodiscard]] ZqcSolarDateRaw toSolarDateRaw() const;

  friend bool operator==(const ZqcSolarDate&, const ZqcSolarDate&) = default;
};

}  // namespace moravin
