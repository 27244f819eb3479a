// The view of a `Picker` in its bottom sheet: the title, one list column per adapter
// column (the year column wider), and cancel/confirm. Wheel changes go to the picker,
// which re-lays the columns that depend on them. UI thread.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <vector>

#include "components/picker/model/picker.h"
#include "components/picker/picker_footer.h"
#include "components/picker/picker_list_column.h"

namespace moravin {

class PickerWidget final : public Gtk::Box {
 public:
  PickerWidget(Picker& picker, std::function<void()> onCancel, std::function<void()> onConfirm);
  ~PickerWidget() override;
  [[nodiscard]] PickerListColumn* column(int i) { return i >= 0 && i < static_cast<int>(columns_.size()) ? columns_[i] : nullptr; }
  [[nodiscard]] PickerFooter& footer() { return *footer_; }
  // Draws every column's rows with texts asked again of the adapter.
  void refreshRowTexts();

 private:
  void rebuildColumn(int i);
  Picker& picker_;
  std::vector<PickerListColumn*> columns_;
  PickerFooter* footer_ = nullptr;
};

}  // namespace moravin
