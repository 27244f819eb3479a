/*
 * Checks the popup menu's geometry and animation curves as plain static functions, with no window
 * or widget involved. A button's box is first turned into a position, four insets from the
 * window's edges, and the card is then placed from that and its own size. The other tests cover
 * the card's width and the timing of its entrance and exit, where progress runs from 0 to 1.
 */
#include "components/menu/popup_menu_layout.h"

#include <gtest/gtest.h>

namespace moravin {
namespace {

TEST(PopupMenuLayout, PlacesTheCardByTheButtonAndKeepsItInside) {
  const double W = 800, H = 600;
  struct Case {
    const char* name;
    RelativeRect position;
    double cw, ch;
    MenuPoint expected;
  };
  // The first two cases chain both steps: 20 - 8 = 12 and 10 + 48 = 58 for the left edge, 740 - 8
  // + 30 = 762 for the right.
  const Case cases[] = {
      // A button near the left edge: the card's left edge on the position's left.
      {"left edge", PopupMenuLayout::buttonPosition(20, 10, 30, 30, -8, 48, W, H), 168, 200, {12, 58}},
      // Near the right edge: the card's right edge on the position's right edge.
      {"right edge", PopupMenuLayout::buttonPosition(740, 10, 30, 30, -8, 48, W, H), 168, 200, {762 - 168, 58}},
      {"would leave on the right", {300, 50, 400, 500}, 600, 100, {800 - 600 - 8, 50}},
      {"too tall: bottom 8 above the window's foot", {20, 400, 700, 150}, 168, 300, {20, 600 - 300 - 8}},
      {"above the top: 8 below it", {20, -30, 700, 600}, 168, 100, {20, 8}},
      {"left of the window", {-50, 100, 820, 400}, 100, 100, {8, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PopupMenuLayout::place(c.position, W, H, c.cw, c.ch), c.expected);
  }
  // Equal distances: left-to-right text aligns left, right-to-left right.
  const RelativeRect centred{300, 10, 300, 10};
  EXPECT_EQ(PopupMenuLayout::place(centred, W, H, 100, 50).x, 300);
  EXPECT_EQ(PopupMenuLayout::place(centred, W, H, 100, 50, {}, true).x, 400);
}

TEST(PopupMenuLayout, WidthInStepsOf56WithinTheConstraints) {
  EXPECT_EQ(PopupMenuLayout::cardWidth(1, 0, 1000), 56);
  EXPECT_EQ(PopupMenuLayout::cardWidth(112, 0, 1000), 112);
  // 113 is just over two steps of 56, so it rounds up to three; the limits apply after the
  // rounding, so a result such as 200 need not be a multiple of 56.
  EXPECT_EQ(PopupMenuLayout::cardWidth(113, 0, 1000), 168);
  EXPECT_EQ(PopupMenuLayout::cardWidth(113, 200, 1000), 200);
  EXPECT_EQ(PopupMenuLayout::cardWidth(300, 0, 250), 250);
}

TEST(PopupMenuLayout, StaggeredEntranceOfThreeItems) {
  // One unit is 1 / (3 + 1.5) = 0.222: item i starts after i + 1 units and fades for 1.5, so item
  // 0 runs from 0.222 to 0.556.
  const double start[] = {0.222, 0.444, 0.667};
  const double end[] = {0.556, 0.778, 1.0};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(PopupMenuLayout::itemStart(i, 3), start[i], 0.001);
    EXPECT_NEAR(PopupMenuLayout::itemEnd(i, 3), end[i], 0.001);
    EXPECT_EQ(PopupMenuLayout::itemOpacity(i, 3, start[i] - 0.01), 0);
    EXPECT_EQ(PopupMenuLayout::itemOpacity(i, 3, end[i]), 1);
  }
  EXPECT_EQ(PopupMenuLayout::itemEnd(5, 3), 1.0);  // clamped
  EXPECT_EQ(PopupMenuLayout::cardOpacity(1.0 / 3), 1);
  EXPECT_NEAR(PopupMenuLayout::cardOpacity(1.0 / 6), 0.5, 1e-9);
  EXPECT_EQ(PopupMenuLayout::heightFactor(3, 0.667), 1);
  EXPECT_LT(PopupMenuLayout::heightFactor(3, 0.6), 1);
  EXPECT_EQ(PopupMenuLayout::widthFactor(3, 1 / 4.5), 1);
  // Leaving: whole for the first third, then backwards.
  EXPECT_EQ(PopupMenuLayout::closingValue(0.8), 1);
  // The last two thirds are stretched over the whole range: (1/3) / (2/3) = 0.5.
  EXPECT_NEAR(PopupMenuLayout::closingValue(1.0 / 3), 0.5, 1e-9);
  EXPECT_EQ(PopupMenuLayout::closingValue(0), 0);
}

}  // namespace
}  // namespace moravin
