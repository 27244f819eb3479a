// The cancel and confirm row at the foot of the picker dialogs and flyouts: an outlined
// cancel button in "primary", flexible space (or even spacing), a filled confirm button
// with its shadow. Sizes are logical px as given (callers scale them). UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>

namespace moravin {

class PickerFooter final : public Gtk::Box {
 public:
  struct Options {
    int buttonWidth = 80;
    int buttonHeight = 28;
    bool evenlySpaced = false;  // the flyouts spread both buttons across their width
    int margin = 0;             // around each button
  };
  PickerFooter(std::function<void()> onCancel, std::function<void()> onConfirm, Options options);

  [[nodiscard]] Gtk::Button& cancelButton() { return *cancel_; }
  [[nodiscard]] Gtk::Button& confirmButton() { return *confirm_; }

 private:
  Gtk::Button* cancel_;
  Gtk::Button* confirm_;
};

}  // namespace moravin
