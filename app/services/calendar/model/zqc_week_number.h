// The week-number label of one grid row: the week shown, a second week when the row
// crosses a week boundary (0 once the page builder has folded it into the first), and
// the number of visible rows the label covers. Plain value; any thread.
#pragma once

#include <nlohmann/json.hpp>

namespace moravin {

class ZqcWeekNumber {
 public:
  int nStartWeekNumber = 0;
  int nEndWeekNumber = 0;
  int nRowSpan = 0;

  ZqcWeekNumber() = default;
  ZqcWeekNumber(int start, int end, int rowSpan) : nStartWeekNumber(start), nEndWeekNumber(end), nRowSpan(rowSpan) {}

  // {"nStartWeekNumber", "nEndWeekNumber", "nRowSpan", "nativeKey"} for the diagnostic dump.
  [[nodiscard]] nlohmann::ordered_json toNativeJson(const nlohmann::ordered_json& nativeKey) const;

  friend bool operator==(const ZqcWeekNumber&, const ZqcWeekNumber&) = default;
};

}  // namespace moravin
