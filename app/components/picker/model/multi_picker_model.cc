/*
 * Keeps the picked indexes in the order they were added and looks up their texts when the choice
 * is reported.
 */
#include "components/picker/model/multi_picker_model.h"

#include <algorithm>

namespace moravin {

MultiPickerModel::MultiPickerModel(std::vector<std::string> items, std::vector<int> selected)
    : items_(std::move(items)), selection_(std::move(selected)) {}

bool MultiPickerModel::isSelected(int index) const {
  return std::find(selection_.begin(), selection_.end(), index) != selection_.end();
}

void MultiPickerModel::toggle(int index) {
  if (auto it = std::find(selection_.begin(), selection_.end(), index); it != selection_.end()) {
    selection_.erase(it);
  } else {
    selection_.push_back(index);
  }
}

std::pair<std::vector<int>, std::vector<std::string>> MultiPickerModel::result() const {
  std::vector<std::string> texts;
  for (int i : selection_) {
    // An index outside the items gives no text yet stays in the returned selection: {5, 0} over
    // three items reports two indexes and one text.
    if (i >= 0 && i < static_cast<int>(items_.size())) texts.push_back(items_[static_cast<std::size_t>(i)]);
  }
  return {selection_, texts};
}

}  // namespace moravin
