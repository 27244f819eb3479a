/*
 * Shows a painter callback's box on screen. The widget asks for the box plus the shadow margin on
 * every side and shifts the origin by that margin, so the callback can draw at (0, 0) without its
 * shadow being cut.
 */
#include "modules/mine/views/preview_card_view.h"

#include "modules/mine/views/preview_grid_painter.h"
#include "modules/mine/views/rules/widget_preview_rules.h"

namespace moravin {

PreviewCardView::PreviewCardView(std::function<void(cairo_t*)> paint) : paint_(std::move(paint)) {
  const int side = static_cast<int>(WidgetPreviewRules::kSmallBoxSide + 2 * PreviewGridPainter::kShadowMargin);
  set_size_request(side, side);
  set_halign(Gtk::ALIGN_CENTER);
}

bool PreviewCardView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  cairo_t* c = cr->cobj();
  cairo_save(c);
  cairo_translate(c, PreviewGridPainter::kShadowMargin, PreviewGridPainter::kShadowMargin);
  paint_(c);
  cairo_restore(c);
  return true;
}

}  // namespace moravin
