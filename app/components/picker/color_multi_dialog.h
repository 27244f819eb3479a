// The day editor's palettes: text colours above, background colours below (default,
// custom and 22 fixed colours each, 12 columns). The working colours are marked; any
// choice closes the dialog, then reports to that palette's callback only (null for the
// default). UI thread.
#pragma once

#include "components/picker/color_palette_dialog.h"

namespace moravin {

class ColorMultiDialog final : public ColorPaletteDialog {
 public:
  ColorMultiDialog(std::optional<Color> textColor, std::optional<Color> bgColor, ColorCallback textCallback,
                   ColorCallback bgCallback, std::function<void()> onClose);
  [[nodiscard]] Color pickerColor() const { return *text_.working; }
  [[nodiscard]] Color pickerBgColor() const { return *bg_.working; }

 private:
  PaletteChoice text_;
  PaletteChoice bg_;
};

}  // namespace moravin
