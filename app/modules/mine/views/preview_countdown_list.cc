/*
 * Draws the sample list with texts and colours gathered anew at each drawing.
 */
#include "modules/mine/views/preview_countdown_list.h"

#include "modules/mine/views/preview_card_painter.h"

namespace moravin {

PreviewCountdownList::PreviewCountdownList()
    : PreviewCardView([](cairo_t* cr) { PreviewCardPainter::paint(cr, PreviewCardPainter::currentCountdownList()); }) {}

}  // namespace moravin
