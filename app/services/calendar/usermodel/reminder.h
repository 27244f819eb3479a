// The legacy reminder of four integers written as the duration text "P<d>DT<h>H<m>M<s>S". Plain value.
#pragma once

#include <cstdint>
#include <string>

namespace moravin {

class Reminder {
 public:
  int64_t d = 0;
  int64_t h = 0;
  int64_t m = 0;
  int64_t s = 0;

  // For example P-1DT9H0M0S.
  [[nodiscard]] std::string make() const {
    return "P" + std::to_string(d) + "DT" + std::to_string(h) + "H" + std::to_string(m) + "M" +
           std::to_string(s) + "S";
  }
};

}  // namespace moravin
