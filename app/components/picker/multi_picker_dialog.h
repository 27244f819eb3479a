// Picks any subset of a list of texts (the rest days of the week). Edits a copy of the
// caller's selection; confirm closes the dialog, then reports the selection and the
// texts in its order. UI thread.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <string>
#include <vector>

#include "components/picker/model/multi_picker_model.h"
#include "components/picker/picker_list_view.h"

namespace moravin {

class MultiPickerDialog final : public Gtk::Box {
 public:
  using OnConfirm = std::function<void(const std::vector<int>& selection, const std::vector<std::string>& texts)>;
  MultiPickerDialog(std::vector<std::string> items, std::vector<int> selected, OnConfirm onConfirm,
                    std::function<void()> onClose, int windowHeight);
  [[nodiscard]] const MultiPickerModel& model() const { return model_; }
  [[nodiscard]] PickerListView& list() { return *list_; }
  void tap(int index);

 private:
  void refresh();
  MultiPickerModel model_;
  PickerListView* list_ = nullptr;
};

}  // namespace moravin
