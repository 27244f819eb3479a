/*
 * Connects a list view to the selection model. A tap changes the model and refresh then rebuilds
 * the rows from it, so the list holds no selection of its own to keep in step. A language change
 * replaces the texts and takes the same path.
 */
#include "components/picker/multi_picker_dialog.h"

#include "res/language/language_service.h"

namespace moravin {

MultiPickerDialog::ItemTexts MultiPickerDialog::translated(std::vector<std::string> keys) {
  // The provider owns its keys, so it can be called again after the caller's vector is gone.
  return [keys = std::move(keys)] {
    std::vector<std::string> texts;
    texts.reserve(keys.size());
    for (const std::string& key : keys) texts.push_back(LanguageService::tr(key));
    return texts;
  };
}

// Delegates with an empty provider, which leaves the language signal unconnected; the fixed texts
// are put in afterwards.
MultiPickerDialog::MultiPickerDialog(std::vector<std::string> items, std::vector<int> selected, OnConfirm onConfirm,
                                     std::function<void()> onClose, int windowHeight)
    : MultiPickerDialog(ItemTexts(), std::move(selected), std::move(onConfirm), std::move(onClose), windowHeight) {
  model_.setItems(std::move(items));
  refresh();
}

// items_ is declared before model_, so the provider is already in place when the model's
// initialiser calls it.
MultiPickerDialog::MultiPickerDialog(ItemTexts items, std::vector<int> selected, OnConfirm onConfirm,
                                     std::function<void()> onClose, int windowHeight)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      items_(std::move(items)),
      model_(items_ ? items_() : std::vector<std::string>{}, std::move(selected)) {
  list_ = Gtk::make_managed<PickerListView>(
      [this](int i) { tap(i); }, onClose,
      [this, onClose, onConfirm = std::move(onConfirm)] {
        // The result is copied out before onClose runs, so the report does not read the model
        // after closing.
        const auto [selection, texts] = model_.result();
        if (onClose) onClose();
        if (onConfirm) onConfirm(selection, texts);
      },
      windowHeight);
  pack_start(*list_, true, true);
  refresh();
  if (items_) {
    lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] {
      model_.setItems(items_());
      refresh();
    }));
  }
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
