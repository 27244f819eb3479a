/*
 * Fills one palette choice, shows it as the panel's only palette and sends each tap to
 * pickAndClose.
 */
#include "components/picker/color_note_text_dialog.h"

#include "components/picker/model/color_palettes.h"
#include "res/theme/zq_colors.h"

namespace moravin {

ColorNoteTextDialog::ColorNoteTextDialog(std::optional<Color> current, ColorCallback callback,
                                         std::function<void()> onClose)
    : ColorPaletteDialog(std::move(onClose)) {
  // The fallback means working holds a colour from here on, which pickerColor relies on when it
  // dereferences it.
  choice_.working = std::make_shared<Color>(current.value_or(ZQColors::getColor("bodyText")));
  choice_.entries = ColorPalettes::palette(ZQColors::getColor("scaffoldBg"), ColorPalettes::noteTextColors());
  choice_.callback = std::move(callback);
  choice_.customTitle = "textColor";
  ColorPalettePanel::Palette p;
  p.entries = choice_.entries;
  // The tap refers to the member through this, so the choice must live as long as taps can arrive.
  p.onTap = [this](std::size_t i) { pickAndClose(choice_, i); };
  setPanel({p});
  panel().setReference(0, *choice_.working);
}

}  // namespace moravin
