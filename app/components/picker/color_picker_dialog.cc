/*
 * Describes the text colour choice once and leaves its taps to pickAndClose. The panel gets a copy
 * of choice_.entries, so a tapped index means the same colour in both.
 */
#include "components/picker/color_picker_dialog.h"

#include "components/picker/model/color_palettes.h"
#include "res/theme/zq_colors.h"

namespace moravin {

ColorPickerDialog::ColorPickerDialog(std::optional<Color> current, ColorCallback callback,
                                     std::function<void()> onClose)
    : ColorPaletteDialog(std::move(onClose)) {
  // Without a given colour the working one starts as the body text colour, while setReference
  // below still gets the empty value and marks nothing.
  choice_.working = std::make_shared<Color>(current.value_or(ZQColors::getColor("bodyText")));
  choice_.entries = ColorPalettes::palette(ZQColors::getColor("scaffoldBg"), ColorPalettes::textColors());
  choice_.callback = std::move(callback);
  choice_.customTitle = "textColor";
  ColorPalettePanel::Palette p;
  p.entries = choice_.entries;
  p.marginTaps = false;  // here a click on a swatch's margin is a click on the panel
  p.defaultFillKey = "scaffoldBg";
  p.onTap = [this](std::size_t i) { pickAndClose(choice_, i); };
  setPanel({p});
  panel().setReference(0, current);
}

}  // namespace moravin
