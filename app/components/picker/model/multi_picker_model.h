// The choice of the multi picker dialog over its own copy of the caller's selection, so a
// cancel leaves the caller's list as it was: a tap toggles an index (a removed index
// appended again moves to the end); confirm gives the selection and the texts in its
// order. Plain value.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace moravin {

class MultiPickerModel final {
 public:
  MultiPickerModel(std::vector<std::string> items, std::vector<int> selected);

  [[nodiscard]] const std::vector<std::string>& items() const { return items_; }
  // The same items in other words (the language changed); the selection stays.
  void setItems(std::vector<std::string> items) { items_ = std::move(items); }
  [[nodiscard]] const std::vector<int>& selection() const { return selection_; }
  [[nodiscard]] bool isSelected(int index) const;
  void toggle(int index);
  // The selection and the texts of the selected items, both in selection order.
  [[nodiscard]] std::pair<std::vector<int>, std::vector<std::string>> result() const;

 private:
  std::vector<std::string> items_;
  std::vector<int> selection_;
};

}  // namespace moravin
