// The ring that shows which drawn card holds the keyboard (cards painted by hand rather
// than built of widgets with a focus style): the controls' ring (colour and width of
// FocusRingStyle) just inside the card's rounded edge. UI thread.
#pragma once

#include <cairomm/context.h>

namespace moravin {

class FocusRing final {
 public:
  FocusRing() = delete;
  // Corner radius (unscaled) of the ring in a cell of square corners, such as a day of the month grid.
  static constexpr double kCellRadius = 4;
  // Strokes the ring inside the card at (x, y), w x h, with corner `radius` (px).
  static void paint(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double radius);
};

}  // namespace moravin
