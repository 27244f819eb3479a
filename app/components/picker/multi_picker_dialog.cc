#include "components/picker/multi_picker_dialog.h"

namespace moravin {

MultiPickerDialog::MultiPickerDialog(std::vector<std::string> items, std::vector<int> selected, OnConfirm onConfirm,
                                     std::function<void()> onClose, int windowHeight)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), model_(std::move(items), std::move(selected)) {
  list_ = Gtk::make_managed<PickerListView>(
      [this](int i) { tap(i); }, onClose,
      [this, onClose, onConfirm = std::move(onConfirm)] {
        const auto [selection, texts] = model_.result();
        if (onClose) onClose();
        if (onConfirm) onConfirm(selection, texts);
      },
      windowHeight);
  pack_start(*list_, true, true);
  refresh();
}

void MultiPickerDialog::tap(int index) {
  model_.toggle(index);
  refresh();
}

void MultiPickerDialog::refresh() {
  std::vector<PickerListView::Row> rows;
  for (std::size_t i = 0; i < model_.items().size(); ++i) {
    rows.push_back({model_.items()[i], model_.isSelected(static_cast<int>(i)), true});
  }
  list_->setRows(rows, static_cast<int>(rows.size()));
}

}  // namespace moravin
