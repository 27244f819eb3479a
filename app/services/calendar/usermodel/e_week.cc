/*
 * Maps weekdays between numbers, enum members and two-letter codes, with the code of weekday n at
 * index n - 1 of one table. Input that matches nothing ends as Sunday in each direction.
 */
#include "services/calendar/usermodel/e_week.h"

#include <array>

namespace moravin {

namespace {
constexpr std::array<std::string_view, 7> kCodes = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
}  // namespace

std::string_view weekCode(EWeek week) {
  const int v = static_cast<int>(week);
  return (v >= 1 && v <= 7) ? kCodes[v - 1] : kCodes[6];
}

EWeek string2Eweek(std::string_view text) {
  // Containment, not equality, and the order matters: "TU,MO" gives MO.
  for (int i = 0; i < 6; ++i) {
    // "WE" is found at i = 2 and gives 3.
    if (text.find(kCodes[i]) != std::string_view::npos) return static_cast<EWeek>(i + 1);
  }
  return EWeek::SU;
}

EWeek weekday2Eweek(long long weekday) {
  if (weekday >= 1 && weekday <= 6) return static_cast<EWeek>(weekday);
  return EWeek::SU;
}

std::string toString(EWeek week) { return "EWeek." + std::string(weekCode(week)); }

}  // namespace moravin
