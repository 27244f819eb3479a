// What the palette dialogs share: the panel filling the card, closing on a click on the
// panel outside the swatches, and the tap rule of the dialogs that close on any choice
// (text and multi palettes): close first, then report null for the default entry, open
// the custom colour dialog for the custom entry, or report the fixed colour. The working
// colour lives beside the dialog so a custom dialog opened after it closed still reaches
// it. UI thread.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/picker/color_palette_panel.h"
#include "utils/color.h"

namespace moravin {

using ColorCallback = std::function<void(std::optional<Color>)>;

class ColorPaletteDialog : public Gtk::Box {
 public:
  [[nodiscard]] ColorPalettePanel& panel() { return *panel_; }

 protected:
  // `onClose` closes the card holding the dialog.
  explicit ColorPaletteDialog(std::function<void()> onClose);
  void setPanel(std::vector<ColorPalettePanel::Palette> palettes);

  struct PaletteChoice {
    std::shared_ptr<Color> working;  // pickerColor / pickerBgColor
    std::vector<Color> entries;
    ColorCallback callback;
    std::string customTitle;  // "textColor" or "backgroundColor"
    double customWidth = 300;
    bool defaultSetsWorking = false;  // the default entry also resets the working colour
  };
  // The tap rule of the closing dialogs for entry `index` of `choice`.
  void pickAndClose(const PaletteChoice& choice, std::size_t index);

  std::function<void()> onClose_;
  ColorPalettePanel* panel_ = nullptr;
};

}  // namespace moravin
