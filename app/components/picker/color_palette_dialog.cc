/*
 * Turns a tap on a palette entry into a closed card followed by a report to the host. A derived
 * dialog hands its palettes to setPanel and routes their taps to pickAndClose.
 */
#include "components/picker/color_palette_dialog.h"

#include "components/picker/custom_color_dialog.h"

namespace moravin {

ColorPaletteDialog::ColorPaletteDialog(std::function<void()> onClose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), onClose_(std::move(onClose)) {}

void ColorPaletteDialog::setPanel(std::vector<ColorPalettePanel::Palette> palettes) {
  panel_ = Gtk::make_managed<ColorPalettePanel>(std::move(palettes));
  panel_->onOutside = [this] { onClose_(); };
  pack_start(*panel_, true, true);
}

void ColorPaletteDialog::pickAndClose(const PaletteChoice& choice, std::size_t index) {
  // Everything used after the close is copied: the dialog goes with its card.
  const PaletteChoice c = choice;
  onClose_();
  if (index == 0) {
    if (c.defaultSetsWorking) *c.working = c.entries[0];
    if (c.callback) c.callback(std::nullopt);
  } else if (index == 1) {
    // The first callback only writes the working colour, the second also reports it. Both hold it
    // by shared_ptr and capture no `this`, since the dialog may be gone when they run.
    CustomColorDialog::show(
        c.customTitle, *c.working, c.customWidth, [working = c.working](Color v) { *working = v; },
        [working = c.working, callback = c.callback](Color v) {
          *working = v;
          if (callback) callback(v);
        });
  } else if (index < c.entries.size()) {
    *c.working = c.entries[index];
    if (c.callback) c.callback(c.entries[index]);
  }
}

}  // namespace moravin
