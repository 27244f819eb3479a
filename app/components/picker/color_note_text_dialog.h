// The text colour palette of note lines: default, custom and 14 fixed colours in 8
// columns. The working colour (the given one, else "bodyText") is marked; any choice
// closes the dialog, then reports (null for the default). UI thread.
#pragma once

#include "components/picker/color_palette_dialog.h"

namespace moravin {

class ColorNoteTextDialog final : public ColorPaletteDialog {
 public:
  ColorNoteTextDialog(std::optional<Color> current, ColorCallback callback, std::function<void()> onClose);
  [[nodiscard]] Color pickerColor() const { return *choice_.working; }

 private:
  PaletteChoice choice_;
};

}  // namespace moravin
