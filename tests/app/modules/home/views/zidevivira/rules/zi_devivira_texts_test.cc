/*
 * Checks the small text rules of the calendar views: splitting stored text into lines, numbering,
 * icon choice, list titles, shrinking a title to fit, line limits and language codes. The
 * functions are called as plain statics with literal input, and fitTitle() gets its text width
 * from a callback, so no font is needed.
 */
#include "modules/home/views/zidevivira/rules/zi_devivira_texts.h"

#include <gtest/gtest.h>

namespace moravin {
namespace {

using T = ZIDeviviraTexts;
using Lines = std::vector<std::string>;

TEST(ZIDeviviraTexts, SplitLines) {
  // Empty text has no lines, yet a line end always opens another one, so "a\n" gives two.
  EXPECT_EQ(T::splitLines(""), Lines{});
  EXPECT_EQ(T::splitLines("a"), Lines{"a"});
  EXPECT_EQ(T::splitLines("a\n"), (Lines{"a", ""}));
  EXPECT_EQ(T::splitLines("a\n\nb"), (Lines{"a", "", "b"}));
  EXPECT_EQ(T::splitLines("\n"), (Lines{"", ""}));
  // Each line end counts on its own, as a multi-line "^.*" sees them.
  EXPECT_EQ(T::splitLines("a\r\nb"), (Lines{"a", "", "b"}));
}

TEST(ZIDeviviraTexts, IndexAndIcons) {
  // The index is zero-based and the shown number starts at 1.
  EXPECT_EQ(T::indexPrefix(0), "1.");
  EXPECT_EQ(T::indexPrefix(11), "12.");
  EXPECT_EQ(T::eventIcon(2, true), (T::Icon{"iconvNotify", true}));
  EXPECT_EQ(T::eventIcon(3, false), (T::Icon{"iconvCountdown", true}));
  // The flag matters for type 1, where it selects the subscription icon; an unknown type such as
  // 99 is handled like type 1.
  EXPECT_EQ(T::eventIcon(1, true), (T::Icon{"iconvSubs", false}));
  EXPECT_EQ(T::eventIcon(1, false), (T::Icon{"iconvRepeat", true}));
  EXPECT_EQ(T::eventIcon(99, false), (T::Icon{"iconvRepeat", true}));
}

TEST(ZIDeviviraTexts, ListTitle) {
  EXPECT_EQ(T::joinFestival("元旦", ""), "元旦");
  EXPECT_EQ(T::joinFestival("", "春节"), "春节");
  // The slash appears only when both names are present.
  EXPECT_EQ(T::joinFestival("情人", "元宵"), "情人/元宵");
  EXPECT_EQ(T::listTitle("2024年2月14日", "周三", std::string("初五"), "情人/元宵"),
            "2024年2月14日  周三  初五  情人/元宵");
  // No lunar date: no lunar part and no spaces for it; the festival's two spaces stay.
  EXPECT_EQ(T::listTitle("Feb 14, 2024", "Wed", std::nullopt, ""), "Feb 14, 2024  Wed  ");
}

TEST(ZIDeviviraTexts, TitleShrinksToEightThenEllipsizes) {
  // A title 10 px wide per font-size point.
  const auto width = [](double size) { return size * 10; };
  EXPECT_EQ(T::fitTitle(15, 200, width), (T::Fit{15, false}));
  // At 15 the title needs 150 px; 12 is the largest size that fits 120.
  EXPECT_EQ(T::fitTitle(15, 120, width), (T::Fit{12, false}));
  EXPECT_EQ(T::fitTitle(15, 80, width), (T::Fit{8, false}));
  // Size 8 needs 80 px, one more than there is, so the title stays at 8 and is ellipsized.
  EXPECT_EQ(T::fitTitle(15, 79, width), (T::Fit{8, true}));
  // A starting size below the minimum is raised to 8.
  EXPECT_EQ(T::fitTitle(5, 1000, width), (T::Fit{8, false}));
}

TEST(ZIDeviviraTexts, EntryLinesAndLanguage) {
  EXPECT_EQ(T::entryMaxLines(true, true), 0);
  EXPECT_EQ(T::entryMaxLines(false, true), 1);
  EXPECT_EQ(T::entryMaxLines(false, false), 2);
  EXPECT_EQ(T::engineLanguage("chs"), 1);
  EXPECT_EQ(T::engineLanguage("kor"), 2);
  EXPECT_EQ(T::engineLanguage("usa"), 3);
  EXPECT_EQ(T::engineLanguage("cht"), 4);
  // An unknown language key falls back to 1, the same code as "chs".
  EXPECT_EQ(T::engineLanguage("xyz"), 1);
}

}  // namespace
}  // namespace moravin
