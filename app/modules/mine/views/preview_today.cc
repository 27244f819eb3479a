/*
 * The paint callback reads style_ at each draw, so setStyle only stores the new style and queues a
 * draw.
 */
#include "modules/mine/views/preview_today.h"

#include "modules/mine/views/preview_card_painter.h"

namespace moravin {

// style_ is constructed after the base, so the callback must not run during the base's
// constructor.
PreviewToday::PreviewToday(const WidgetStyle& style)
    : PreviewCardView([this](cairo_t* cr) {
        PreviewCardPainter::paint(cr, PreviewCardPainter::currentToday(style_.background, style_.text, style_.opacity));
      }),
      style_(style) {}

void PreviewToday::setStyle(const WidgetStyle& style) {
  style_ = style;
  queue_draw();
}

}  // namespace moravin
