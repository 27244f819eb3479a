/*
 * Strokes a two-segment chevron whose points are fractions of the smaller side of the allocated
 * box, so it keeps its proportions at any size.
 */
#include "components/setting/setting_arrow.h"

#include "res/theme/zq_colors.h"

namespace moravin {

SettingArrow::SettingArrow(int size) {
  set_size_request(size, size);
  set_valign(Gtk::ALIGN_CENTER);
}

bool SettingArrow::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double s = std::min(get_allocated_width(), get_allocated_height());
  if (s <= 0) return true;
  const Color c = ZQColors::getColor("arrowRight");
  cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity());
  // Stroke width grows with the box but stops at 1.2: a side of 18 gives 1.5, a side of 12 gives
  // 1.2 rather than 1.
  cr->set_line_width(std::max(1.2, s / 12));
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  cr->move_to(s * 0.38, s * 0.22);
  cr->line_to(s * 0.66, s * 0.5);
  cr->line_to(s * 0.38, s * 0.78);
  cr->stroke();
  return true;
}

}  // namespace moravin
