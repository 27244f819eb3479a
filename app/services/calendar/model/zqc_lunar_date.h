// A lunar date: the inherited year, month and day hold the lunar numbers (the weekday is
// unused, 0) and nLeap marks a leap month. Its key is "yyyy-MM-dd:leap" (2023-02-10:1 is
// the tenth day of a leap second month). Plain value; any thread.
#pragma once

#include <string>
#include <string_view>

#include "services/calendar/model/zqc_solar_date.h"

namespace moravin {

class ZqcLunarDate : public ZqcSolarDate {
 public:
  int nLeap = 0;  // 1 in a leap month

  ZqcLunarDate() = default;
  ZqcLunarDate(int year, int month, int day, int leap) : ZqcSolarDate(year, month, day, 0), nLeap(leap) {}

  // From the first "digits-digits-digits:digits" in `text`; all zeros when there is none.
  [[nodiscard]] static ZqcLunarDate parseString(std::string_view text);

  // "%04d-%02d-%02d:%d" of year, month, day and the leap flag.
  [[nodiscard]] std::string make() const { return makeKey(nYear, nMonth, nDay, nLeap); }
  [[nodiscard]] static std::string makeKey(int year, int month, int day, int leap);
  // The key of an engine lunar record (its reserved field is not read).
  [[nodiscard]] static std::string makeKey(const ZqcLunarDateRaw& raw) {
    return makeKey(raw.year, raw.month, raw.day, raw.isLeap);
  }

  friend bool operator==(const ZqcLunarDate&, const ZqcLunarDate&) = default;
};

}  // namespace moravin
