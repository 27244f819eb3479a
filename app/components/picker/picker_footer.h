// The cancel and confirm row at the foot of the picker dialogs and flyouts: an outlined
// cancel button in "primary", flexible space (or even spacing), a filled confirm button
// with its shadow. Sizes are logical px as given (callers scale them); a button whose text
// needs more room than the given width grows to fit it instead of cutting it. The texts
// follow a language switch while the row is shown. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>

#include "framework/lifetime.h"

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
  // Makes both buttons (again) with the current language's texts.
  void build();

  std::function<void()> onCancel_;
  std::function<void()> onConfirm_;
  Options options_;
  Gtk::Button* cancel_ = nullptr;
  Gtk::Button* confirm_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace moravin
