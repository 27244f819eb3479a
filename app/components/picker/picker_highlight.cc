/*
 * Fills one rounded, vertically centred band in the "divider" colour, looked up at each draw.
 */
#include "components/picker/picker_highlight.h"

#include "components/common/rounded_path.h"
#include "res/theme/zq_colors.h"

namespace moravin {

bool PickerHighlight::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  const double band = band_;
  // For h = 120, band 40 and insetY_ 6, y is 40 + 6 = 46 and bh is 28.
  const double x = 2, y = (h - band) / 2 + insetY_, bw = w - 4, bh = band - 2 * insetY_, r = 4;
  const Color c = ZQColors::getColor("divider");
  cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity());
  RoundedPath::add(cr, x, y, bw, bh, r);
  cr->fill();
  return true;
}

}  // namespace moravin
