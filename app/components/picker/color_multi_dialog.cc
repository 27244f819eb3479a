/*
 * Fills two independent palette choices, text and background, and shows both in one panel. A tap
 * passes the choice it belongs to into pickAndClose, so neither palette touches the other's colour
 * or callback. The panel gets copies of the entries, while the tap index is used with the member
 * choice.
 */
#include "components/picker/color_multi_dialog.h"

#include "components/picker/model/color_palettes.h"
#include "init/constants.h"
#include "res/theme/zq_colors.h"

namespace moravin {

ColorMultiDialog::ColorMultiDialog(std::optional<Color> textColor, std::optional<Color> bgColor,
                                   ColorCallback textCallback, ColorCallback bgCallback, std::function<void()> onClose)
    : ColorPaletteDialog(std::move(onClose)) {
  // A missing colour falls back to a theme colour, so working is set from here on and pickerColor
  // can dereference it.
  text_.working = std::make_shared<Color>(textColor.value_or(ZQColors::getColor("bodyText")));
  text_.entries = ColorPalettes::palette(ZQColors::getColor("scaffoldBg"), ColorPalettes::multiColors());
  text_.callback = std::move(textCallback);
  text_.customTitle = "textColor";
  text_.customWidth = 240 * scaleFactor;
  text_.defaultSetsWorking = true;
  bg_.working = std::make_shared<Color>(bgColor.value_or(ZQColors::getColor("cardBg")));
  bg_.entries = ColorPalettes::palette(ZQColors::getColor("cardBg"), ColorPalettes::multiColors());
  bg_.callback = std::move(bgCallback);
  bg_.customTitle = "backgroundColor";
  bg_.customWidth = 240 * scaleFactor;
  bg_.defaultSetsWorking = true;

  ColorPalettePanel::Palette text;
  text.entries = text_.entries;
  text.onTap = [this](std::size_t i) { pickAndClose(text_, i); };
  ColorPalettePanel::Palette bg;
  bg.entries = bg_.entries;
  bg.square = true;
  bg.radius = 5;  // not scaled here
  bg.defaultFillKey = "cardBg";
  bg.onTap = [this](std::size_t i) { pickAndClose(bg_, i); };
  setPanel({text, bg});
  // Index 0 is the text palette and 1 the background, the order given to setPanel.
  panel().setReference(0, *text_.working);
  panel().setReference(1, *bg_.working);
}

}  // namespace moravin
