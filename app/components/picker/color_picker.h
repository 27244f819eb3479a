// Chooses any colour with the pointer: a square saturation/value palette of `width`, a hue
// slider, a round swatch and the colour's numbers. Side by side when the window is wider
// than high, else stacked. Edits the colour as HSV, so a grey keeps the hue it was given;
// every press and movement on the palette or slider reports the ARGB colour at once (never
// for the picker's own start). There is no confirm step: the host has its own buttons.
// UI thread.
#pragma once

#include <gtkmm/box.h>

#include <functional>

#include "components/picker/color_indicator.h"
#include "components/picker/color_picker_area.h"
#include "components/picker/color_picker_label.h"
#include "components/picker/color_picker_slider.h"
#include "utils/color.h"

namespace moravin {

class ColorPicker final : public Gtk::Box {
 public:
  struct Options {
    Color color;
    std::function<void(Color)> onChanged;
    double width = 300;  // side of the palette, logical px as given
    bool wide = false;   // side by side (see wideFor)
  };
  explicit ColorPicker(Options options);

  // The arrangement for a window of this size: side by side only when wider than high.
  [[nodiscard]] static bool wideFor(int windowWidth, int windowHeight) { return windowWidth > windowHeight; }

  // Starts again from `color` (the host built the picker anew).
  void setColor(Color color);
  [[nodiscard]] const HSVColor& currentHsvColor() const { return current_; }
  [[nodiscard]] ColorPickerArea& area() { return area_; }
  [[nodiscard]] ColorPickerSlider& slider() { return slider_; }
  [[nodiscard]] ColorPickerLabel& label() { return label_; }

 private:
  void onColorChanging(const HSVColor& color);
  HSVColor current_;
  std::function<void(Color)> onChanged_;
  ColorPickerArea area_;
  ColorPickerSlider slider_;
  ColorIndicator indicator_;
  ColorPickerLabel label_;
};

}  // namespace moravin
