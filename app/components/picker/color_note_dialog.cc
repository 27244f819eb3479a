/*
 * Shows one background palette and handles taps in its own pick instead of pickAndClose, so
 * choosing does not close it. pick treats index 0 as the default, 1 as custom and the rest as
 * fixed colours, updates the working colour, reports and moves the mark. A custom choice finishes
 * later, in callbacks that share ownership of the working colour.
 */
#include "components/picker/color_note_dialog.h"

#include "components/picker/custom_color_dialog.h"
#include "components/picker/model/color_palettes.h"
#include "framework/lifetime.h"
#include "init/constants.h"
#include "res/theme/zq_colors.h"

namespace moravin {

ColorNoteDialog::ColorNoteDialog(std::optional<Color> background, ColorPairCallback callback,
                                 std::function<void()> onClose)
    : ColorPaletteDialog(std::move(onClose)),
      working_(std::make_shared<Color>(background.value_or(ZQColors::getColor("cardBg")))),
      callback_(std::move(callback)) {
  std::vector<Color> fixed;
  // Only the backgrounds become swatches; pick looks the matching text colour up again.
  for (const auto& [bg, text] : ColorPalettes::notePairs()) fixed.push_back(bg);
  entries_ = ColorPalettes::palette(ZQColors::getColor("cardBg"), fixed);
  ColorPalettePanel::Palette p;
  p.entries = entries_;
  p.square = true;
  p.radius = 5 * scaleFactor;
  p.defaultFillKey = "cardBg";
  p.onTap = [this](std::size_t i) { pick(i); };
  setPanel({p});
  mark();
}

void ColorNoteDialog::mark() { panel().setReference(0, *working_); }

void ColorNoteDialog::pick(std::size_t index) {
  if (index == 0) {
    *working_ = entries_[0];
    if (callback_) callback_(std::nullopt, std::nullopt);
  } else if (index == 1) {
    // The report reaches the caller even if this dialog closed meanwhile; only the mark
    // needs the dialog.
    const auto remark = lifetime_.wrap<>([this] { mark(); });
    // The first callback only stores the colour; the second also reports it and moves the mark.
    CustomColorDialog::show(
        "backgroundColor", *working_, 300, [working = working_](Color v) { *working = v; },
        [remark, working = working_, callback = callback_](Color v) {
          *working = v;
          if (callback) callback(v, std::nullopt);
          remark();
        });
    // The mark below is skipped because remark does it once the custom colour is reported.
    return;
  } else if (index < entries_.size()) {
    *working_ = entries_[index];
    if (callback_) callback_(entries_[index], ColorPalettes::noteTextFor(entries_[index]));
  }
  // An index past the end also gets here, having changed and reported nothing.
  mark();
}

}  // namespace moravin
