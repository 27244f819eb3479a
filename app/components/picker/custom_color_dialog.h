// The custom colour dialog of the palettes: a titled card around a `ColorPicker`, with
// cancel and confirm. Every drag step is stored through `onWorking` at once (without
// rebuilding the picker); confirm closes the card, then reports the colour; cancel, a
// click outside or Escape report nothing. Its texts follow a language switch. UI thread.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <string>

#include "components/button/border_button.h"
#include "components/button/gradient_button.h"
#include "components/picker/color_picker.h"
#include "framework/lifetime.h"
#include "framework/ui/dialog_host.h"

namespace moravin {

class CustomColorDialog final : public Gtk::Box {
 public:
  CustomColorDialog(const std::string& titleKey, Color start, double pickerWidth, bool wide,
                    std::function<void(Color)> onWorking, std::function<void(Color)> onConfirm,
                    std::function<void()> onClose);

  // Opens it over a 0x30000000 barrier that a click closes; `pickerWidth` is the
  // palette's side.
  static DialogHost::Id show(const std::string& titleKey, Color start, double pickerWidth,
                             std::function<void(Color)> onWorking, std::function<void(Color)> onConfirm);

  [[nodiscard]] ColorPicker& picker() { return *picker_; }
  [[nodiscard]] Gtk::Button& cancelButton() { return *cancel_; }
  [[nodiscard]] Gtk::Button& confirmButton() { return *confirm_; }

 private:
  Color working_;
  ColorPicker* picker_ = nullptr;
  BorderButton* cancel_ = nullptr;
  GradientButton* confirm_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace moravin
