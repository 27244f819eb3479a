/*
 * Checks how a month table divides its height among rows and how a day's events and text become
 * measured entries. cellEntries() lists what a cell shows, cellHeight() adds up its natural
 * height, and shareRows() fits such heights into the page, while fixedRows() splits the page
 * without looking at content. Heights come back as a map from row to height, which values()
 * flattens for comparison.
 */
#include "modules/home/views/zidevivira/rules/zi_devivira_row_heights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace moravin {
namespace {

using Entry = ZIDeviviraRowHeights::Entry;

// std::map iterates by ascending key, so the vector is in row order however the rows were filled
// in.
std::vector<double> values(const std::map<int, double>& m) {
  std::vector<double> v;
  for (const auto& [row, h] : m) v.push_back(h);
  return v;
}

TEST(ZIDeviviraRowHeights, ShareRowsWorkedExamples) {
  struct Case {
    const char* name;
    std::vector<double> natural;
    double available;
    std::vector<double> expected;
  };
  // What each sharer gets once the 250 row is taken out of 600: 350 / 3 = 116.67. The last one
  // gets 350 - 234 = 116.
  const double third = 350.0 / 3;
  const Case kCases[] = {
      // 250 > 600 / 4 keeps its height; the others share 350, the last takes 350 - ceil(233.33).
      {"one tall row", {250, 50, 50, 50}, 600, {250, third, third, 116}},
      // Order of the rows does not matter: the tall row may sit anywhere.
      {"tall row last", {50, 50, 50, 250}, 600, {third, third, 116, 250}},
      {"equal rows share evenly", {50, 50, 50}, 600, {200, 200, 200}},
      {"sum equals the page: natural heights", {300, 300}, 600, {300, 300}},
      {"taller than the page: natural heights, the table scrolls", {400, 300, 100}, 600, {400, 300, 100}},
      // 400 > 700 / 3, then 200 > 300 / 2 keeps, and 100 takes what is left.
      {"two rows keep theirs", {400, 200, 50}, 700, {400, 200, 100}},
      {"no rows", {}, 600, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Rows taller than the even share of what is left keep their height and leave the sharing,
    // which raises or lowers the share for the rest; hence 700 ends as 400, 200 and 100.
    const std::vector<double> got = values(ZIDeviviraRowHeights::shareRows(c.natural, c.available));
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-9) << "row " << i;
  }
}

TEST(ZIDeviviraRowHeights, SharedRowsNeverExceedThePage) {
  // The last sharer absorbs the rounding, so the table never grows a scroll bar by a pixel.
  for (int rows = 1; rows <= 6; ++rows) {
    for (double available : {333.0, 500.5, 601.0, 719.0}) {
      // Six rows of 40 make 240, below the smallest page of 333, so the loop stays in the sharing
      // case and never returns natural heights.
      const std::vector<double> natural(static_cast<std::size_t>(rows), 40.0);
      double sum = 0;
      for (double h : values(ZIDeviviraRowHeights::shareRows(natural, available))) sum += h;
      EXPECT_LE(sum, available) << rows << " rows in " << available;
      // Rounding up the earlier rows' sum costs less than a pixel: three rows in 500.5 give 2 x
      // 166.83 + (500.5 - 334) = 500.17.
      EXPECT_GT(sum, available - rows) << rows << " rows in " << available;
    }
  }
}

TEST(ZIDeviviraRowHeights, NotANumberKeepsNaturalHeights) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Comparisons with NaN are false, so a NaN height could slip past a plain size check and spread
  // into each row.
  EXPECT_EQ(values(ZIDeviviraRowHeights::shareRows({10, 20}, nan)), (std::vector<double>{10, 20}));
}

TEST(ZIDeviviraRowHeights, FixedRowsSplitEvenlyAndSurviveNoRows) {
  EXPECT_EQ(values(ZIDeviviraRowHeights::fixedRows(4, 600)), (std::vector<double>{150, 150, 150, 150}));
  // No rows must give an empty map, with no division by zero; a negative count is treated the
  // same.
  EXPECT_TRUE(ZIDeviviraRowHeights::fixedRows(0, 600).empty());
  EXPECT_TRUE(ZIDeviviraRowHeights::fixedRows(-3, 600).empty());
}

TEST(ZIDeviviraRowHeights, CellEntries) {
  struct Case {
    const char* name;
    std::vector<std::string> events;
    std::string content;
    bool showIndex;
    bool showIcon;
    std::vector<Entry> expected;
  };
  const Case kCases[] = {
      {"empty day: one blank line without number", {}, "", true, true, {{"", 0, false, false}}},
      {"trailing line end counts an extra empty line", {}, "a\n", false, false,
       {{"a", 0, false, false}, {"", 1, false, false}}},
      {"events numbered first, lines continue", {"e1", "e2"}, "x\n\ny", true, true,
       {{"e1", 0, true, true}, {"e2", 1, true, true}, {"x", 2, false, true}, {"", 3, false, true},
        {"y", 4, false, true}}},
      {"icons off", {"e"}, "", false, false, {{"e", 0, false, false}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Indexes run on from the events into the text lines, blank ones included. Empty text adds a
    // blank entry only when there are no events, and that entry carries neither number nor icon
    // even with both switched on.
    EXPECT_EQ(ZIDeviviraRowHeights::cellEntries(c.events, c.content, c.showIndex, c.showIcon), c.expected);
  }
}

TEST(ZIDeviviraRowHeights, CellHeightAddsCaptionBandAndBottomRoom) {
  // Every entry measures 20: (15 + 3) x 2 + 6 + 3 x 20 + 1 = 103 at scale 1, fixed parts doubled at 2.
  const auto measure = [](const Entry&) { return 20.0; };
  const std::vector<Entry> three(3);
  EXPECT_DOUBLE_EQ(ZIDeviviraRowHeights::cellHeight(15, 1, three, measure), 103);
  // The scale applies to the fixed 43 px, (15 + 3) x 2 + 6 + 1, and not to the measured entries:
  // 86 + 60 = 146.
  EXPECT_DOUBLE_EQ(ZIDeviviraRowHeights::cellHeight(15, 2, three, measure), 2 * 43 + 60);
}

}  // namespace
}  // namespace moravin
