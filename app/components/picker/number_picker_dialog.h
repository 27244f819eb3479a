// Picks a count of at least 1 (how often a reminder repeats): minus and plus buttons
// around a digits-only field. Enter confirms and Escape cancels; confirm closes the
// dialog, then reports the count. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>

#include <functional>
#include <optional>

#include "components/picker/model/number_picker_model.h"
#include "components/picker/picker_footer.h"

namespace moravin {

class NumberPickerDialog final : public Gtk::Box {
 public:
  NumberPickerDialog(std::optional<long long> initial, std::function<void(long long)> onConfirm,
                     std::function<void()> onClose);
  [[nodiscard]] long long number() const { return model_.number(); }
  [[nodiscard]] Gtk::Entry& field() { return field_; }
  [[nodiscard]] Gtk::Button& minusButton() { return *minus_; }
  [[nodiscard]] Gtk::Button& plusButton() { return *plus_; }
  [[nodiscard]] PickerFooter& footer() { return *footer_; }

 protected:
  bool on_key_press_event(GdkEventKey* e) override;

 private:
  void showText(const std::string& text);
  void normalise();
  NumberPickerModel model_;
  Gtk::Entry field_;
  Gtk::Button* minus_ = nullptr;
  Gtk::Button* plus_ = nullptr;
  PickerFooter* footer_ = nullptr;
  std::function<void()> onClose_;
  bool updating_ = false;   // the dialog sets the text itself
  bool filtering_ = false;  // the filtered part of a typed text goes in
};

}  // namespace moravin
