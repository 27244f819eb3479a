// The text colour palette of events, countdowns, reminders and the calendar and cell
// settings: default, custom and 22 fixed colours in 12 columns. The given colour is
// marked; any choice closes the dialog, then reports (null for the default). UI thread.
#pragma once

#include "components/picker/color_palette_dialog.h"

namespace moravin {

class ColorPickerDialog final : public ColorPaletteDialog {
 public:
  ColorPickerDialog(std::optional<Color> current, ColorCallback callback, std::function<void()> onClose);
  [[nodiscard]] Color pickerColor() const { return *choice_.working; }

 private:
  PaletteChoice choice_;
};

}  // namespace moravin
