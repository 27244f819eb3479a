/*
 * Checks the pure layout and colour rules of the calendar widget preview: text sizes, table shape
 * and row height, line and cell colours, and badges. The rules are static functions, so the tests
 * need no fixture and share only the constants and the palette built by palette(). Most tests walk
 * a table of named cases, and SCOPED_TRACE puts the case into the failure message. Expected values
 * are written out or worked out in the test, so a changed constant in the rules shows up here as a
 * failed comparison.
 */
#include "modules/mine/views/rules/widget_preview_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace moravin {
namespace {

using R = WidgetPreviewRules;

// The seven colours all differ, so a rule that picks the wrong palette entry cannot pass by
// chance.
WidgetPalette palette() {
  WidgetPalette p;
  p.scaffoldBg = Color(0xFFF7F8FA);
  p.textPowerful = Color(0xFF222222);
  p.primary = Color(0xFF14B6F6);
  p.divider = Color(0xFFEEEEEE);
  p.gray350 = Color(0xFF9E9E9E);
  p.cellFestivalText = Color(0xFFFFBC00);
  p.cellSolarTermsText = Color(0xFF03C833);
  return p;
}

constexpr Color kText{0xFF5E2F2F};
constexpr Color kWhite{0xFFFFFFFF};

TEST(WidgetPreviewRules, CellTextSizesCapAtElevenAndFloorAtFive) {
  struct Case {
    int setting;
    double caption, second;
  };
  // The caption is the setting held between 5 and 11, and the second line is three smaller but not
  // below 5. A setting of 15 gives 11 and 8, 10 gives 10 and 7, and 6 gives 6 and 5 because 3
  // would be under the floor.
  const Case kCases[] = {{15, 11, 8}, {11, 11, 8}, {10, 10, 7}, {8, 8, 5}, {6, 6, 5}, {3, 5, 5}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.setting);
    const R::TextSizes s = R::cellTextSizes(c.setting);
    EXPECT_EQ(s.caption, c.caption);
    EXPECT_EQ(s.secondLine, c.second);
  }
}

TEST(WidgetPreviewRules, ShrinkToFitStopsAtTheFirstSizeThatFitsOrAtFive) {
  // At size 11 the text is 33 wide and fits into 40. For 24 the sizes 11, 10 and 9 need 33, 30 and
  // 27, and 8 needs exactly 24, so an equal width counts as fitting.
  const auto width = [](double size) { return size * 3; };  // three "characters" wide
  EXPECT_EQ(R::shrinkToFit(11, 40, width), 11);
  EXPECT_EQ(R::shrinkToFit(11, 24, width), 8);
  EXPECT_EQ(R::shrinkToFit(11, 3, width), 5) << "never below the floor, even when nothing fits";
}

TEST(WidgetPreviewRules, TablesAndRowHeights) {
  CalendarPageCache five;
  five.rowCount = 5;
  five.columnCount = 7;
  CalendarPageCache six = five;
  six.rowCount = 6;
  CalendarPageCache noColumns = five;  // all seven rest days hidden
  noColumns.columnCount = 0;
  CalendarPageCache noRows = five;
  noRows.rowCount = 0;
  struct Case {
    const char* name;
    const CalendarPageCache* page;
    int maxRow;
    int rows, columns;
    double rowHeight;  // for a month preview of 340
    bool weekEmpty;
  };
  // A page's own row count wins over maxRow, which counts only without a page and is then held at
  // 0 or more. The heights fit 340 less 55 shared among the rows: 285 / 5 = 57, 285 / 6 = 47.5 and
  // 285 / 4 = 71.25.
  const Case kCases[] = {
      {"5 rows", &five, 4, 5, 7, 57, false},
      {"6 rows", &six, 4, 6, 7, 47.5, false},
      {"no page yet: maxRow rows of 7", nullptr, 4, 4, 7, 71.25, false},
      {"no page and maxRow 0", nullptr, 0, 0, 7, 0, false},
      {"no page and a negative maxRow", nullptr, -3, 0, 7, 0, false},
      {"a page without columns", &noColumns, 5, 5, 0, 57, true},
      {"a page without rows", &noRows, 5, 0, 7, 0, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const R::Table month = R::monthTable(c.page, c.maxRow);
    EXPECT_EQ(month.rows, c.rows);
    EXPECT_EQ(month.columns, c.columns);
    EXPECT_EQ(month.empty(), c.rows < 1 || c.columns < 1);
    EXPECT_DOUBLE_EQ(R::monthRowHeight(340, month.rows), c.rowHeight);
    EXPECT_EQ(R::weekTable(c.page).empty(), c.weekEmpty);
    // Hidden columns must give a width of 0 instead of a division by zero.
    EXPECT_EQ(R::columnWidth(280, month.columns), month.columns > 0 ? 280.0 / month.columns : 0);
  }
  EXPECT_EQ(R::monthRowHeight(50, 5), 0) << "a box smaller than title and header has no room for rows";
  // Without a page the week still has its one row, whereas a page that has no rows or no columns
  // makes it empty.
  EXPECT_EQ(R::weekTable(nullptr).rows, 1);
  EXPECT_EQ(R::kWeekHeight, 155);
}

TEST(WidgetPreviewRules, LineColour) {
  const WidgetPalette p = palette();
  const Color pink{0xFFFDB7B7};
  // Pink at 0.8 over gray_350, computed by hand: 0.8 x 253 + 0.2 x 158 and so on.
  const Color pinkLine = Color::fromARGB(0xFF, (204 * 0xFD + 51 * 0x9E) / 255, (204 * 0xB7 + 51 * 0x9E) / 255,
                                         (204 * 0xB7 + 51 * 0x9E) / 255);
  struct Case {
    const char* name;
    Color background;
    double opacity;
    Color line;
  };
  // The opacity is applied to the finished line colour, after compositing. A background equal to
  // scaffoldBg takes the divider colour instead of a composite.
  const Case kCases[] = {
      {"theme background: divider", p.scaffoldBg, 1, p.divider},
      {"theme background at 0.9", p.scaffoldBg, 0.9, p.divider.withOpacity(0.9)},
      {"own background: composited over gray_350", pink, 1, pinkLine},
      {"own background at 0.5", pink, 0.5, pinkLine.withOpacity(0.5)},
      {"opacity 0: invisible", pink, 0, pinkLine.withAlpha(0)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(R::lineColor(p, c.background, c.opacity), c.line);
  }
  EXPECT_EQ(R::boxColor(pink, 0).alpha(), 0);
  // 0.9 x 255 is 229.5, so the expected alpha of 230 pins rounding up.
  EXPECT_EQ(R::boxColor(pink, 0.9), pink.withAlpha(230));
}

TEST(WidgetPreviewRules, CellLook) {
  const WidgetPalette p = palette();
  struct Case {
    const char* name;
    ECellType type;
    EAlternateType alternate;
    bool inMonth;
    Color caption, second;
    bool mark;
    double badge;
  };
  const Color half = kText.withOpacity(0.5);
  // Being today changes only the caption and the mark, while the alternate type alone picks the
  // colour of the second line.
  const Case kCases[] = {
      {"ordinary day", ECellType::normal, EAlternateType::normal, true, kText, kText.withOpacity(0.6), false, 1},
      {"festival", ECellType::normal, EAlternateType::festival, true, kText, p.cellFestivalText, false, 1},
      {"solar term", ECellType::normal, EAlternateType::solarTerms, true, kText, p.cellSolarTermsText, false, 1},
      {"today", ECellType::normalToday, EAlternateType::normal, true, kWhite, kText.withOpacity(0.6), true, 1},
      {"rest day that is today", ECellType::breakDayToday, EAlternateType::normal, true, kWhite,
       kText.withOpacity(0.6), true, 1},
      {"rest day is not marked", ECellType::breakDay, EAlternateType::normal, true, kText, kText.withOpacity(0.6),
       false, 1},
      {"month name is not marked", ECellType::monthName, EAlternateType::normal, true, kText,
       kText.withOpacity(0.6), false, 1},
      {"neighbouring month: caption and badge dimmed, second line kept", ECellType::normal,
       EAlternateType::festival, false, half, p.cellFestivalText, false, 0.5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const R::CellLook look = R::cellLook(p, kText, c.type, c.alternate, c.inMonth);
    EXPECT_EQ(look.caption, c.caption);
    EXPECT_EQ(look.secondLine, c.second);
    EXPECT_EQ(look.todayMark, c.mark);
    EXPECT_EQ(look.badgeOpacity, c.badge);
  }
}

TEST(WidgetPreviewRules, BadgesOnlyWhileShownAndPlacedRightOfTheCentre) {
  struct Case {
    int holidayType;
    bool show;
    const char* image;  // nullptr: none
  };
  const Case kCases[] = {{1, true, "calendarXiu"}, {2, true, "calendarBan"}, {0, true, nullptr},
                         {3, true, nullptr},       {1, false, nullptr},      {2, false, nullptr}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.holidayType) + (c.show ? " shown" : " hidden"));
    const auto image = R::badgeImage(c.holidayType, c.show);
    if (c.image) {
      // ASSERT rather than EXPECT, because the next line dereferences the optional.
      ASSERT_TRUE(image.has_value());
      EXPECT_EQ(*image, c.image);
    } else {
      EXPECT_FALSE(image.has_value());
    }
  }
  EXPECT_EQ(R::badgeBox(40), (R::Rect{29, 3, 12, 12}));
  // For the same text size the radius is half the side of the caption box, 8.5 against 17, so the
  // two must change together.
  EXPECT_EQ(R::todayRadius(11), 8.5);
  EXPECT_EQ(R::captionBoxSide(11), 17);
}

}  // namespace
}  // namespace moravin
