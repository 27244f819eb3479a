// The openers of DialogUtil for the colour palettes.
#include <memory>

#include "components/dialog/dialog_util.h"
#include "components/picker/color_multi_dialog.h"
#include "components/picker/color_note_dialog.h"
#include "components/picker/color_note_text_dialog.h"
#include "components/picker/color_picker_dialog.h"
#include "components/picker/flyout_layer.h"
#include "init/constants.h"

namespace moravin {

namespace {

// Shared opener for the four palettes. Args go to the Dialog constructor in the order given,
// followed by a closing callback, so each palette must take that callback last.
template <class Dialog, class... Args>
DialogHost::Id openPalette(double width, double height, Args&&... args) {
  // The view needs its closing callback before the dialog has an id, so both share this cell. It
  // holds 0 until showCommonDialog returns, and a close asked for before then does nothing.
  auto id = std::make_shared<DialogHost::Id>(0);
  auto* view = Gtk::make_managed<Dialog>(std::forward<Args>(args)..., [id] {
    if (*id != 0) DialogHost::closeLater(*id);
  });
  DialogUtil::CommonOptions options;
  options.barrierDismissible = true;
  // Callers pass unscaled sizes: a width of 620 at a scaleFactor of 1.5 opens 930 wide.
  options.width = width * scaleFactor;
  options.height = height * scaleFactor;
  *id = DialogUtil::showCommonDialog(Rgba{}, view, options);
  return *id;
}

}  // namespace

DialogHost::Id DialogUtil::showColorPickerDialog(ColorCallback callback, std::optional<Color> current) {
  return openPalette<ColorPickerDialog>(620, 120, current, std::move(callback));
}

DialogHost::Id DialogUtil::showColorMultiDialog(ColorCallback bgCallback, ColorCallback textCallback,
                                                std::optional<Color> textColor, std::optional<Color> bgColor) {
  // ColorMultiDialog takes the text callback before the background one, the reverse of this
  // function's parameters. Both have the same type, so a swap would still compile.
  return openPalette<ColorMultiDialog>(620, 220, textColor, bgColor, std::move(textCallback), std::move(bgCallback));
}

DialogHost::Id DialogUtil::showColorNoteDialog(
    std::function<void(std::optional<Color>, std::optional<Color>)> callback, std::optional<Color> background) {
  return openPalette<ColorNoteDialog>(420, 120, background, std::move(callback));
}

DialogHost::Id DialogUtil::showColorNoteTextDialog(ColorCallback callback, std::optional<Color> current) {
  return openPalette<ColorNoteTextDialog>(420, 120, current, std::move(callback));
}

}  // namespace moravin
