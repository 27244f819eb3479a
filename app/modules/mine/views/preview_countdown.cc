/*
 * Passes its stored picture, title and colour to the card painter at each drawing.
 */
#include "modules/mine/views/preview_countdown.h"

#include "modules/mine/views/preview_card_painter.h"

namespace moravin {

PreviewCountdown::PreviewCountdown(std::string imageKey, std::string title, Color titleColor)
    : PreviewCardView([this](cairo_t* cr) {
        // The members are initialised after the base, which is fine because the callback reads
        // them only when drawing.
        PreviewCardPainter::paint(cr, PreviewCardPainter::currentCountdown(imageKey_, title_, titleColor_));
      }),
      imageKey_(std::move(imageKey)),
      title_(std::move(title)),
      titleColor_(titleColor) {}

}  // namespace moravin
