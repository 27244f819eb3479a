/*
 * Picks the card's corner for each axis separately. With side 400 in a window 800 high, a cell at
 * top 500 and height 120 puts the card's top at 620 - 400 = 220.
 */
#include "modules/home/views/zidevivira/rules/editor_card_placement.h"

namespace moravin {

EditorCardPlacement::Origin EditorCardPlacement::place(const Rect& cell, double windowWidth, double windowHeight,
                                                       double side) {
  Origin o{cell.left, cell.top};
  const double right = cell.left + cell.width;
  if (right + side >= windowWidth) o.left = right - side;
  if (cell.top + side >= windowHeight) {
    const double bottom = cell.top + cell.height;
    o.top = bottom >= windowHeight ? windowHeight - side : bottom - side;
  }
  return o;
}

}  // namespace moravin
