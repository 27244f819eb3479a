/*
 * The preview's size is fixed at construction, while everything it shows is gathered anew in each
 * draw. A style change or the calendar service's answer therefore only has to queue a draw. The
 * request made along with it is what gets the page built for a later draw.
 */
#include "modules/mine/views/preview_grid_view.h"

#include "services/calendar/calendar_service.h"

namespace moravin {

PreviewGridView::PreviewGridView(PreviewGridPainter::Kind kind, double size, const WidgetStyle& style)
    : kind_(kind), size_(size), style_(style) {
  PreviewGridPainter::Input shape;
  shape.kind = kind_;
  shape.size = size_;
  const double margin = 2 * PreviewGridPainter::kShadowMargin;
  // The shadow needs its margin on both sides: a month box of 340 asks for 364 x 364, the week box
  // for 364 x 179.
  set_size_request(static_cast<int>(PreviewGridPainter::boxWidth(shape) + margin),
                   static_cast<int>(PreviewGridPainter::boxHeight(shape) + margin));
  set_halign(Gtk::ALIGN_CENTER);
  requestPage();
}

void PreviewGridView::setStyle(const WidgetStyle& style) {
  style_ = style;
  requestPage();
  queue_draw();
}

void PreviewGridView::requestPage() {
  CalendarService* service = CalendarService::maybe();
  if (!service) return;
  // The service may answer from a retry a second later; by then this preview may be gone.
  service->initPageCacheOffset({0}, lifetime_.wrap<>([this] { queue_draw(); }));
}

bool PreviewGridView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  auto input = std::make_unique<PreviewGridPainter::Input>(
      PreviewGridPainter::current(kind_, size_, style_.background, style_.text, style_.opacity));
  cairo_t* c = cr->cobj();
  cairo_save(c);
  // The painter puts the box's corner at (0, 0); unshifted, the shadow's left and top parts would
  // fall outside the widget.
  cairo_translate(c, PreviewGridPainter::kShadowMargin, PreviewGridPainter::kShadowMargin);
  PreviewGridPainter::paint(c, *input, &layouts_);
  cairo_restore(c);
  lastDrawn_ = std::move(input);
  ++drawCount_;
  return true;
}

}  // namespace moravin
