/*
 * Checks where a square card opens over a cell: at the cell's top-left corner while there is room,
 * else moved so that its far edge meets the cell's, with x and y decided separately.
 */
#include "modules/home/views/zidevivira/rules/editor_card_placement.h"

#include <gtest/gtest.h>

namespace moravin {
namespace {

using R = EditorCardPlacement::Rect;
using O = EditorCardPlacement::Origin;

TEST(EditorCardPlacement, FlipsAtTheWindowEdges) {
  // Room is counted from the cell's far edge: 730 + 150 + 400 = 1280 already flips, giving 880 -
  // 400 = 480.
  struct Case {
    const char* name;
    R cell;
    O expected;
  };
  // Window 1280 x 800, card 400.
  const Case kCases[] = {
      {"room on both sides: at the cell's corner", {100, 100, 150, 120}, {100, 100}},
      {"near the right edge: right edges line up", {1000, 100, 150, 120}, {750, 100}},
      {"right edge + side exactly at the window counts as reaching it", {730, 100, 150, 120}, {480, 100}},
      {"near the bottom: bottoms line up", {100, 500, 150, 120}, {100, 220}},
      {"cell reaching past the bottom: the window's bottom", {100, 700, 150, 120}, {100, 400}},
      {"bottom-right corner", {1100, 600, 150, 120}, {850, 320}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EditorCardPlacement::place(c.cell, 1280, 800, 400), c.expected);
  }
}

}  // namespace
}  // namespace moravin
