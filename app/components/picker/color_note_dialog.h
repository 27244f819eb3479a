// The note card's palette of background and text pairs: default, custom and 14 fixed
// pairs in 8 columns. Stays open: every choice reports (background, text) at once and
// moves the mark; (null, null) for the default, (colour, null) for a custom colour. A
// click on the panel outside the swatches closes it. UI thread.
#pragma once

#include "components/picker/color_palette_dialog.h"
#include "framework/lifetime.h"

namespace moravin {

using ColorPairCallback = std::function<void(std::optional<Color> background, std::optional<Color> text)>;

class ColorNoteDialog final : public ColorPaletteDialog {
 public:
  ColorNoteDialog(std::optional<Color> background, ColorPairCallback callback, std::function<void()> onClose);
  [[nodiscard]] Color pickerBgColor() const { return *working_; }

 private:
  void pick(std::size_t index);
  void mark();
  std::shared_ptr<Color> working_;
  std::vector<Color> entries_;
  ColorPairCallback callback_;
  Lifetime lifetime_;
};

}  // namespace moravin
