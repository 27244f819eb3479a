/*
 * Paints a round colour sample and runs a callback when the primary button is released over it.
 * The swatch is fixed at construction; the ring flag is the one thing that changes later, and
 * on_draw reads it for two-colour swatches but not for the default one, which returns earlier.
 */
#include "modules/mine/views/widget_swatch_dot.h"

#include <cmath>

#include "modules/home/views/zidevivira/grid_icons.h"
#include "modules/home/views/zidevivira/grid_shapes.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"

namespace moravin {

namespace {
// Disc, ring on both sides and 2 spare: 40 + 4 + 2 = 46.
constexpr int kSwatchSide = static_cast<int>(WidgetSwatchDot::kDiameter + 2 * WidgetSwatchDot::kRing + 2);
constexpr int kBanSide = 20;
}  // namespace

WidgetSwatchDot::WidgetSwatchDot(WidgetSwatch swatch, std::function<void()> onTap)
    : swatch_(swatch), onTap_(std::move(onTap)) {
  set_size_request(kSwatchSide, kSwatchSide);
  set_valign(Gtk::ALIGN_CENTER);
  // A drawing area gets no button events unless it asks for them.
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
}

void WidgetSwatchDot::setRinged(bool ringed) {
  if (ringed_ == ringed) return;
  ringed_ = ringed;
  queue_draw();
}

bool WidgetSwatchDot::on_button_release_event(GdkEventButton* event) {
  if (event->button == 1 && onTap_) onTap_();
  return true;
}

bool WidgetSwatchDot::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
  cairo_t* cr = context->cobj();
  const double cx = get_allocated_width() / 2.0;
  const double cy = get_allocated_height() / 2.0;
  const double r = kDiameter / 2;
  if (WidgetStyleEditor::isDefault(swatch_)) {
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    GridShapes::setColor(cr, swatch_.background);
    // The path is kept so that the outline below can stroke the same circle.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    GridShapes::setColor(cr, ZQColors::getColor("divider"));
    cairo_stroke(cr);
    const bool dark = ThemeService::getInstance().isDarkMode();
    if (const auto ban = GridIcons::get("iconBan", true, kBanSide, kBanSide, std::nullopt, dark)) {
      GridIcons::paint(cr, ban, std::round(cx - ban->get_width() / 2.0), std::round(cy - ban->get_height() / 2.0));
    }
    return true;
  }
  // Cairo's y axis points down, so angles from pi to 2 pi run over the top.
  cairo_arc(cr, cx, cy, r, M_PI, 2 * M_PI);  // upper half
  cairo_close_path(cr);
  GridShapes::setColor(cr, swatch_.background);
  cairo_fill(cr);
  cairo_arc(cr, cx, cy, r, 0, M_PI);  // lower half
  cairo_close_path(cr);
  GridShapes::setColor(cr, swatch_.text);
  cairo_fill(cr);
  if (ringed_) {
    cairo_arc(cr, cx, cy, r + kRing / 2 + 0.5, 0, 2 * M_PI);
    cairo_set_line_width(cr, kRing);
    GridShapes::setColor(cr, ZQColors::getColor("primary"));
    cairo_stroke(cr);
  }
  return true;
}

}  // namespace moravin
