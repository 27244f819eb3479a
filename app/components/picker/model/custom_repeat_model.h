// The choice of the custom repeat dialog over its own copies of the caller's lists
// ([interval index, unit index] and the weekdays), so a cancel leaves the caller's rule
// as it was: the summary line, and the weekday chooser that never lets the last chosen
// weekday go. Plain value.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "services/calendar/usermodel/e_week.h"

namespace moravin {

class CustomRepeatModel final {
 public:
  using Translate = std::function<std::string(std::string_view)>;
  static constexpr int kIntervals = 99;
  static constexpr std::array<const char*, 4> kUnitKeys{"notifyCustomDays", "notifyCustomWeeks",
                                                        "notifyCustomMonths", "notifyCustomYears"};

  CustomRepeatModel(std::array<int, 2> selecteds, std::vector<EWeek> weeks);

  [[nodiscard]] const std::array<int, 2>& selecteds() const { return selecteds_; }
  [[nodiscard]] const std::vector<EWeek>& weeks() const { return weeks_; }
  void setInterval(int index) { selecteds_[0] = index; }
  void setUnit(int index) { selecteds_[1] = index; }
  [[nodiscard]] bool isWeekly() const { return selecteds_[1] == 1; }

  // A tap on a weekday: appended when not chosen, removed when chosen unless it is the
  // only one; false when refused (the caller shows "selectAtLeastOne").
  bool toggleWeek(EWeek day);
  // The summary ("Repeat every 2 weeks Mon、Wed"); for weeks the chosen weekdays are
  // first sorted Monday first.
  [[nodiscard]] std::string titleTips(const Translate& translate);

 private:
  std::array<int, 2> selecteds_;
  std::vector<EWeek> weeks_;
};

}  // namespace moravin
