// Picks any subset of a list of texts (the rest days of the week). Edits a copy of the
// caller's selection; confirm closes the dialog, then reports the selection and the
// texts in its order. Texts given by a provider (or as translation keys) are asked again
// when the language changes while the dialog is open. UI thread.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <string>
#include <vector>

#include "components/picker/model/multi_picker_model.h"
#include "components/picker/picker_list_view.h"
#include "framework/lifetime.h"

namespace moravin {

class MultiPickerDialog final : public Gtk::Box {
 public:
  using OnConfirm = std::function<void(const std::vector<int>& selection, const std::vector<std::string>& texts)>;
  // The items' texts in the current language.
  using ItemTexts = std::function<std::vector<std::string>()>;
  // A provider giving the translations of `keys`.
  [[nodiscard]] static ItemTexts translated(std::vector<std::string> keys);

  MultiPickerDialog(ItemTexts items, std::vector<int> selected, OnConfirm onConfirm, std::function<void()> onClose,
                    int windowHeight);
  // Fixed texts, shown as given in every language.
  MultiPickerDialog(std::vector<std::string> items, std::vector<int> selected, OnConfirm onConfirm,
                    std::function<void()> onClose, int windowHeight);
  [[nodiscard]] const MultiPickerModel& model() const { return model_; }
  [[nodiscard]] PickerListView& list() { return *list_; }
  void tap(int index);

 private:
  void refresh();
  ItemTexts items_;
  MultiPickerModel model_;
  PickerListView* list_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace moravin
