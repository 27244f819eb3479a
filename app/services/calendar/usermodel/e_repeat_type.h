// Repeat kinds of an event's rule with their stored numbers and FREQ texts. Pure values.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace moravin {

// The numbers are stored and compared; they jump from 11 to 20 on purpose.
enum class ERepeatType : int {
  none = 0,
  day = 1,
  week = 2,
  month = 3,
  year = 4,
  workday = 5,
  monthlastday = 6,
  season = 7,
  customday = 8,
  customweek = 9,
  custommonth = 10,
  customyear = 11,
  legalworkday = 20,
  ebbinghaus = 21,
};

// Every kind in list order (the order of the repeat drop-down and of the FREQ look-up).
inline constexpr std::array<ERepeatType, 14> kAllRepeatTypes = {
    ERepeatType::none,        ERepeatType::day,          ERepeatType::week,
    ERepeatType::month,       ERepeatType::year,         ERepeatType::workday,
    ERepeatType::monthlastday, ERepeatType::season,      ERepeatType::customday,
    ERepeatType::customweek,  ERepeatType::custommonth,  ERepeatType::customyear,
    ERepeatType::legalworkday, ERepeatType::ebbinghaus,
};

// The FREQ text of a kind ("NONE", "DAILY", ...).
[[nodiscard]] std::string_view freqText(ERepeatType type);

// The member name of a kind ("none", "day", ...).
[[nodiscard]] std::string_view repeatTypeName(ERepeatType type);

// The kind whose FREQ text equals `text` exactly; anything else gives none.
[[nodiscard]] ERepeatType string2ERepeat(std::string_view text);

// Log form, e.g. "ERepeatType.day".
[[nodiscard]] std::string toString(ERepeatType type);

}  // namespace moravin
