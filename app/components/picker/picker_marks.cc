/*
 * Draws one of four fixed shapes, or nothing, with Cairo, centred in whatever area the parent
 * allocates. The constructor fixes the kind and the requested size; setKind may swap the kind
 * later and asks for a redraw. on_draw then derives each length from the smaller side of the
 * allocation, so a stretched widget keeps a round, undistorted mark.
 */
#include "components/picker/picker_marks.h"

#include <cmath>
#include <numbers>

#include "res/theme/zq_colors.h"

namespace moravin {

namespace {

void setSourceColor(const Cairo::RefPtr<Cairo::Context>& cr, Color c, double opacity = 1) {
  // Cairo takes channels from 0 to 1, hence the division by 255. The extra factor multiplies the
  // colour's own opacity, so a translucent theme colour stays translucent.
  cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity() * opacity);
}

}  // namespace

PickerMarks::PickerMarks(Kind kind, int size) : kind_(kind) {
  // Drawn into its parent's window: a window of its own would take the presses meant for
  // the window-less row around it, whose click ticks the entry.
  set_has_window(false);
  set_size_request(size, size);
  set_valign(Gtk::ALIGN_CENTER);
}

void PickerMarks::setKind(Kind kind) {
  // An unchanged kind costs no redraw, so callers may set it freely.
  if (kind_ == kind) return;
  kind_ = kind;
  queue_draw();
}

bool PickerMarks::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  const double size = std::min(w, h);
  const double cx = w / 2, cy = h / 2;
  switch (kind_) {
    case Kind::chevron:
      setSourceColor(cr, ZQColors::getColor("subtitleText"));
      // At size 9 the line is 1.5 wide; below size 6 it stays 1 so that it does not fade.
      cr->set_line_width(std::max(1.0, size / 6));
      cr->set_line_cap(Cairo::LINE_CAP_ROUND);
      cr->move_to(cx - size * 0.4, cy - size * 0.2);
      cr->line_to(cx, cy + size * 0.2);
      cr->line_to(cx + size * 0.4, cy - size * 0.2);
      cr->stroke();
      break;
    case Kind::checkCircle: {
      const double r = size / 2 - 1;
      setSourceColor(cr, ZQColors::getColor("primary"), 0.3);  // the shadow, a little below
      cr->arc(cx, cy + 1.5, r, 0, 2 * std::numbers::pi);
      cr->fill();
      setSourceColor(cr, ZQColors::getColor("primary"));
      cr->arc(cx, cy, r, 0, 2 * std::numbers::pi);
      cr->fill();
      cr->set_source_rgb(1, 1, 1);
      cr->set_line_width(std::max(1.5, size / 10));
      cr->set_line_cap(Cairo::LINE_CAP_ROUND);
      cr->set_line_join(Cairo::LINE_JOIN_ROUND);
      cr->move_to(cx - r * 0.45, cy);
      cr->line_to(cx - r * 0.1, cy + r * 0.35);
      cr->line_to(cx + r * 0.5, cy - r * 0.3);
      cr->stroke();
      break;
    }
    case Kind::radioCircle:
      setSourceColor(cr, ZQColors::getColor("subtitleText"));
      cr->set_line_width(1.5);
      // The radius leaves room for the stroke: at size 20 it is 8.5, and half the 1.5 line takes
      // the outer edge to 9.25, within the 10 available.
      cr->arc(cx, cy, size / 2 - 1.5, 0, 2 * std::numbers::pi);
      cr->stroke();
      break;
    case Kind::empty:
      break;
  }
  return true;
}

}  // namespace moravin
