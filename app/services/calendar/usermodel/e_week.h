// Weekday codes of a rule's BYWEEK, Monday 1 to Sunday 7. Pure values.
#pragma once

#include <string>
#include <string_view>

namespace moravin {

enum class EWeek : int { MO = 1, TU = 2, WE = 3, TH = 4, FR = 5, SA = 6, SU = 7 };

// The code text of a weekday ("MO" ... "SU"), equal to its name.
[[nodiscard]] std::string_view weekCode(EWeek week);

// MO when the text contains "MO", else TU, WE, TH, FR, SA in this order; otherwise SU.
[[nodiscard]] EWeek string2Eweek(std::string_view text);

// 1 MO ... 6 SA; 7 and every other number give SU.
[[nodiscard]] EWeek weekday2Eweek(long long weekday);

// Log form, e.g. "EWeek.MO".
[[nodiscard]] std::string toString(EWeek week);

}  // namespace moravin
