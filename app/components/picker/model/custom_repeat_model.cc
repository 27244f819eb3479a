/*
 * Edits a repeat rule and words its summary. Weekdays gather in tap order and are put in order
 * only when a weekly summary is built, so building the text also changes what weeks() returns
 * afterwards.
 */
#include "components/picker/model/custom_repeat_model.h"

#include <algorithm>

#include "res/language/text_template.h"

namespace moravin {

CustomRepeatModel::CustomRepeatModel(std::array<int, 2> selecteds, std::vector<EWeek> weeks)
    : selecteds_(selecteds), weeks_(std::move(weeks)) {}

bool CustomRepeatModel::toggleWeek(EWeek day) {
  auto it = std::find(weeks_.begin(), weeks_.end(), day);
  if (it == weeks_.end()) {
    weeks_.push_back(day);
    return true;
  }
  // The day was found, so a list of one holds just this day and removing it would leave none.
  if (weeks_.size() <= 1) return false;
  weeks_.erase(it);
  return true;
}

std::string CustomRepeatModel::titleTips(const Translate& translate) {
  // Rows count from 0, so interval row 1 reads as 2. The unit is checked before it indexes
  // kUnitKeys; an unknown one gives an empty summary.
  const int n = selecteds_[0] + 1;
  const int unit = selecteds_[1];
  if (unit < 0 || unit > 3) return {};
  std::string unitText = translate(kUnitKeys[static_cast<std::size_t>(unit)]);
  if (unit == 1) {
    std::sort(weeks_.begin(), weeks_.end());
    std::string days;
    for (std::size_t i = 0; i < weeks_.size(); ++i) {
      if (i > 0) days += "、";
      // The key ends in the enumerator's number, so renumbering EWeek would change which texts are
      // looked up.
      days += translate("calSimpleWeek" + std::to_string(static_cast<int>(weeks_[i])));
    }
    unitText += " " + days;
  }
  return TextTemplate::fill(translate("repeatEveryDuration"), n, unitText);
}

}  // namespace moravin
