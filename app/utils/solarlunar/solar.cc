#include "utils/solarlunar/solar.h"

#include <cstdlib>

#include "utils/solarlunar/calendar_arith.h"

namespace moravin {

Solar::Solar(int year, int month, int day) : solarMonth_(month), solarDay_(day) {
  setSolarYear(year);
}

std::string Solar::toString() const {
  // Each part stands on its own, as in the lunar text.
  std::string text = solarYear_ < 0 ? "公元前" : "公元";
  text += std::to_string(std::abs(static_cast<long long>(solarYear_)));
  text += "年";
  text += solarMonth_ < 1 || solarMonth_ > 12 ? std::string(kInvalidDateText) : std::to_string(solarMonth_) + "月";
  text += solarDay_ < 1 || solarDay_ > 31 ? std::string(kInvalidDateText) : std::to_string(solarDay_) + "日";
  return text;
}

}  // namespace moravin
