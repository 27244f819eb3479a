#include "components/common/focus_ring.h"

#include <algorithm>

#include "components/common/rounded_path.h"
#include "res/theme/focus_ring_style.h"

namespace moravin {

void FocusRing::paint(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h,
                      double radius) {
  const double line = FocusRingStyle::width();
  // The line's middle half its width inside the edge, so all of it lies on the card.
  x += line / 2;
  y += line / 2;
  w -= line;
  h -= line;
  if (w <= 0 || h <= 0) return;
  cr->save();
  RoundedPath::add(cr, x, y, w, h, radius - line / 2);
  const Color ring = FocusRingStyle::colour();
  cr->set_source_rgba(ring.red() / 255.0, ring.green() / 255.0, ring.blue() / 255.0, 1);
  cr->set_line_width(line);
  cr->stroke();
  cr->restore();
}

}  // namespace moravin
