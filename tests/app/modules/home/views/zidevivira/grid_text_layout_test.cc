/*
 * Lays out runs of text and an optional inline icon, then compares the measured lines, width and
 * height with sizes worked out by hand. The layout() helper builds each GridTextLayout under test
 * on the shared context with the style from cellStyle(), so the expected heights are multiples of
 * 14 x 1.2 = 16.8. Changing the font size or line height there shifts nearly all the expected
 * numbers.
 */
#include "modules/home/views/zidevivira/grid_text_layout.h"

#include <gtest/gtest.h>

namespace moravin {
namespace {

using Run = GridTextLayout::Run;
using Box = GridTextLayout::Box;

TextStyle cellStyle(double size) {
  TextStyle s;
  s.fontFamily = "Noto Sans CJK SC";
  s.fontSize = size;
  s.height = 1.2;
  return s;
}

GridTextLayout layout(const std::vector<Run>& runs, Box box, GridTextLayout::Icon icon = {}) {
  return GridTextLayout(GridTextLayout::sharedContext(), runs, cellStyle(14), box, icon);
}

TEST(GridTextLayout, LinesTakeTheStyleLineHeight) {
  const Color c(0xFF000000);
  EXPECT_NEAR(layout({{"今天", c}}, {}).height(), 16.8, 0.05);
  // An empty entry still takes one line, as the row measurement expects.
  EXPECT_NEAR(layout({{"", c}}, {}).height(), 16.8, 0.05);
  EXPECT_NEAR(layout({}, {}).height(), 16.8, 0.05);

  // A full-width glyph takes 14 px at this size, so 70 px hold five of them and the 20 characters
  // fill four lines.
  const GridTextLayout wrapped = layout({{"一二三四五六七八九十一二三四五六七八九十", c}}, {.width = 70});
  EXPECT_EQ(wrapped.lineCount(), 4);
  EXPECT_NEAR(wrapped.height(), 4 * 16.8, 0.2);
}

TEST(GridTextLayout, LineLimitCutsOrEllipsizes) {
  const Color c(0xFF000000);
  const std::string text = "一二三四五六七八九十一二三四五六七八九十";
  // Without ellipsize the limit cuts the height alone: lineCount() still gives 4 while height()
  // covers 2 lines. With ellipsize the layout itself ends at 2.
  const GridTextLayout cut = layout({{text, c}}, {.width = 70, .maxLines = 2});
  EXPECT_EQ(cut.lineCount(), 4);
  EXPECT_NEAR(cut.height(), 2 * 16.8, 0.2);
  const GridTextLayout ellipsized = layout({{text, c}}, {.width = 70, .maxLines = 2, .ellipsize = true});
  EXPECT_EQ(ellipsized.lineCount(), 2);
  // With wrapping off, 20 glyphs of 14 px run to about 280 px, past the box's 70.
  const GridTextLayout oneLine = layout({{text, c}}, {.width = 70, .wrap = false, .maxLines = 1});
  EXPECT_EQ(oneLine.lineCount(), 1);
  EXPECT_GT(oneLine.width(), 70);
}

TEST(GridTextLayout, IconSlotSitsInlineOnTheIdeographicBaseline) {
  const Color c(0xFF000000);
  const GridTextLayout withIcon = layout({{"1.", c}, {.iconSlot = true}, {"会议", c}}, {}, {14, 14});
  const GridTextLayout without = layout({{"1.", c}, {"会议", c}}, {});
  ASSERT_TRUE(withIcon.iconRect());
  const auto r = *withIcon.iconRect();
  EXPECT_NEAR(withIcon.width() - without.width(), 14, 0.5);
  EXPECT_GT(r.x, 0);
  EXPECT_EQ(r.width, 14);
  EXPECT_GE(r.y, 0);
  EXPECT_LE(r.y + r.height, withIcon.height() + 0.5);
}

TEST(GridTextLayout, MarkupInStoredTextStaysText) {
  const Color c(0xFF000000);
  // Would be bold and a different size if it were read as markup.
  const GridTextLayout plain = layout({{"<b><big>x</big></b> & y", c}}, {});
  // The wide box adds nothing to width(), which follows the text's extent and not the box.
  const GridTextLayout reference = layout({{"<b><big>x</big></b> & y", c}}, {.width = 1000});
  EXPECT_NEAR(plain.height(), 16.8, 0.05);
  EXPECT_EQ(plain.width(), reference.width());
  EXPECT_GT(plain.width(), 100);
}

}  // namespace
}  // namespace moravin
