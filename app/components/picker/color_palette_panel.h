// The scrolling panel of the palette dialogs: one or two palettes of swatches in columns
// (column i holds entries 2i and 2i + 1 of each palette, one palette under the other) on a
// rounded panel in the panel colour. A click on the panel outside every swatch reports
// `onOutside`. It takes the keyboard as it shows, on the marked swatch, and the arrows move
// along the grid. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/picker/color_swatch.h"
#include "utils/color.h"

namespace moravin {

class ColorPalettePanel final : public Gtk::EventBox {
 public:
  struct Palette {
    std::vector<Color> entries;  // default, custom, fixed colours
    bool square = false;
    double radius = 5;
    bool marginTaps = true;
    std::string defaultFillKey;  // the default swatch's fill ("" leaves it transparent)
    std::function<void(std::size_t index)> onTap;
  };
  explicit ColorPalettePanel(std::vector<Palette> palettes);

  // Marks the swatch of palette `palette` whose colour is `reference` (none: no mark).
  void setReference(std::size_t palette, std::optional<Color> reference);
  [[nodiscard]] ColorSwatch& swatch(std::size_t palette, std::size_t index) { return *swatches_.at(palette).at(index); }
  std::function<void()> onOutside;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* e) override;
  bool on_button_release_event(GdkEventButton* e) override;
  bool on_key_press_event(GdkEventKey* e) override;

 private:
  // Swatch `index` of `palette`, null outside either.
  [[nodiscard]] ColorSwatch* swatchAt(std::size_t palette, long index) const;
  std::vector<Palette> palettes_;
  std::vector<std::vector<ColorSwatch*>> swatches_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box columns_{Gtk::ORIENTATION_HORIZONTAL};
  bool pressed_ = false;
};

}  // namespace moravin
