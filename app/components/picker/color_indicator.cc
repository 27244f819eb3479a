/*
 * Draws the swatch by clipping to a centred circle, letting ColorPainters fill it and stroking the
 * ring on top; a changed colour only queues a redraw.
 */
#include "components/picker/color_indicator.h"

#include <algorithm>
#include <cmath>

#include "components/picker/color_painters.h"

namespace moravin {

ColorIndicator::ColorIndicator(HSVColor color, int width, int height) : color_(color) {
  set_size_request(width, height);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
}

void ColorIndicator::setColor(const HSVColor& color) {
  if (color == color_) return;
  color_ = color;
  queue_draw();
}

bool ColorIndicator::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  const double r = std::min(w, h) / 2;
  cr->save();
  cr->arc(w / 2, h / 2, r, 0, 2 * M_PI);
  cr->clip();
  ColorPainters::paintIndicator(cr, w, h, color_);
  // The clip must go before the ring, or it would also trim the ring's antialiased rim.
  cr->restore();
  cr->set_source_rgb(0xDD / 255.0, 0xDD / 255.0, 0xDD / 255.0);
  cr->set_line_width(1);
  // Half a unit in, the stroke covers r - 1 to r and stays inside the allocation.
  cr->arc(w / 2, h / 2, r - 0.5, 0, 2 * M_PI);
  cr->stroke();
  return true;
}

}  // namespace moravin
