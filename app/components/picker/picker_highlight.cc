#include "components/picker/picker_highlight.h"

#include <cmath>

#include "res/theme/zq_colors.h"

namespace moravin {

bool PickerHighlight::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  const double band = band_;
  const double x = 2, y = (h - band) / 2 + insetY_, bw = w - 4, bh = band - 2 * insetY_, r = 4;
  const Color c = ZQColors::getColor("divider");
  cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity());
  cr->begin_new_sub_path();
  cr->arc(x + bw - r, y + r, r, -M_PI / 2, 0);
  cr->arc(x + bw - r, y + bh - r, r, 0, M_PI / 2);
  cr->arc(x + r, y + bh - r, r, M_PI / 2, M_PI);
  cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
  cr->fill();
  return true;
}

}  // namespace moravin
