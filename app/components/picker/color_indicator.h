// The colour picker's round swatch of the current colour: a 1-wide light grey ring around
// a disc of the colour over a checkerboard. Shows only; a click does nothing. UI thread.
#pragma once

#include <gtkmm/drawingarea.h>

#include "components/picker/model/hsv_color.h"

namespace moravin {

class ColorIndicator final : public Gtk::DrawingArea {
 public:
  ColorIndicator(HSVColor color, int width, int height);
  void setColor(const HSVColor& color);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  HSVColor color_;
};

}  // namespace moravin
