/*
 * Pins the colours the calendar grid and day list derive from a palette, the day's own colour and
 * the text colour. Captions, cell and entry backings, event styles, borders and list cards are
 * compared as exact ARGB values, so a changed opacity or blend order fails here. The palette()
 * helper feeds these tests fixed base colours, and entryGround() is checked together with
 * readableOn(), since the first supplies the ground on which the second judges the text.
 */
#include "modules/home/views/zidevivira/rules/zi_devivira_colors.h"

#include <gtest/gtest.h>

#include "components/picker/model/color_utils.h"

namespace moravin {
namespace {

using C = ZIDeviviraColors;

// The dark argument sets the flag alone; the colours, white cardBg included, are the same in both
// themes unless a test overrides them.
GridPalette palette(bool dark) {
  GridPalette p;
  p.dark = dark;
  p.primary = Color(0xFF14B6F6);
  p.textCalendar = Color(0xFF000000);
  p.textLunar = Color(0xFFB0B0B0);
  p.cellFestivalText = Color(0xFFFFBC00);
  p.cellSolarTermsText = Color(0xFF03C833);
  p.gray100 = Color(0xFFF4F5FB);
  p.gray800 = Color(0xFF333A50);
  p.disable = Color(0xFF8797AB);
  p.cardBg = Color(0xFFFFFFFF);
  p.divider = Color(0xFFF1F1F1);
  return p;
}

// Differs from the palette's black textCalendar, so a caption that took the palette's colour in
// place of the one passed in would fail.
constexpr Color kText{0xFF102030};
constexpr Color kWhite{0xFFFFFFFF};

TEST(ZIDeviviraColors, Caption) {
  const GridPalette p = palette(false);
  struct Case {
    const char* name;
    // In these cases types 4 and 6 are today and carry the badge, while alternate picks the second
    // line's colour: 1 lunar, 2 solar term, 3 festival.
    int type, alternate;
    bool current;
    Color caption, secondLine;
    bool badge;
  };
  const Case kCases[] = {
      {"ordinary day", 3, 1, true, kText, p.textLunar, false},
      {"festival", 3, 3, true, kText, p.cellFestivalText, false},
      {"solar term", 5, 2, true, kText, p.cellSolarTermsText, false},
      {"today keeps its second line", 4, 3, true, kWhite, p.cellFestivalText, true},
      // White would stand on the white cell: the badge's colour shows in both themes.
      {"rest day that is today: second line in the badge's colour", 6, 1, true, kWhite, p.primary, true},
      {"neighbouring month fades", 3, 1, false, kText.withOpacity(0.3), p.textLunar.withOpacity(0.6), false},
      {"neighbouring festival fades less", 3, 3, false, kText.withOpacity(0.3),
       p.cellFestivalText.withOpacity(0.5), false},
      {"neighbouring term", 3, 2, false, kText.withOpacity(0.3), p.cellSolarTermsText.withOpacity(0.5), false},
      {"today in a neighbouring month keeps full colours", 4, 1, false, kWhite, p.textLunar, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A neighbouring month fades the caption to 0.3 and the second line to 0.6 for lunar text or
    // 0.5 for festivals and terms. Today is exempt and keeps full colours there.
    const C::Caption got = C::caption(p, kText, c.type, c.alternate, c.current);
    EXPECT_EQ(got.caption, c.caption);
    EXPECT_EQ(got.secondLine, c.secondLine);
    EXPECT_EQ(got.todayBadge, c.badge);
  }
  EXPECT_EQ(C::holidayOpacity(false), 0.5);
  EXPECT_EQ(C::holidayOpacity(true), 1.0);
}

TEST(ZIDeviviraColors, BackingsAndEvents) {
  const GridPalette p = palette(false);
  // The day's colour is laid on at 60 %: 0.6 x 255 = 153 = 0x99. A day without a colour gets no
  // background at all, not a transparent one.
  EXPECT_EQ(C::cellBackground(Color(0xFF112233)), Color(0x99112233));
  EXPECT_EQ(C::cellBackground(std::nullopt), std::nullopt);
  // White at 40 % (0x66) when the flag is set, else the text colour at 5 % (0x0D).
  EXPECT_EQ(C::entryBacking(true, kText), Color(0x66FFFFFF));
  EXPECT_EQ(C::entryBacking(false, kText), Color(0x0D102030));

  const Color red(0xFFFF0000);
  const C::EntryStyle open = C::eventStyle(p, false, std::nullopt, kText);
  EXPECT_EQ(open.color, kText);
  EXPECT_FALSE(open.lineThrough);
  EXPECT_EQ(C::eventStyle(p, false, red, kText).color, red);
  // A completed event's own colour drops to half opacity (0x80), but the line through it keeps the
  // full colour.
  const C::EntryStyle doneRed = C::eventStyle(p, true, red, kText);
  EXPECT_EQ(doneRed.color, Color(0x80FF0000));
  EXPECT_TRUE(doneRed.lineThrough);
  EXPECT_EQ(doneRed.decorationColor, red);
  // With no colour of its own, a completed event takes the palette's disable grey for both text
  // and line, and the passed text colour is not used.
  const C::EntryStyle done = C::eventStyle(p, true, std::nullopt, kText);
  EXPECT_EQ(done.color, p.disable);
  EXPECT_EQ(done.decorationColor, p.disable);
}

// The dark theme's light grey text on a coloured day (its entries stand on a 40 % white
// backing) would hardly show: it turns dark there. The light theme's text stays.
TEST(ZIDeviviraColors, EntryTextReadsOnTheDayColour) {
  GridPalette dark = palette(true);
  // palette() leaves cardBg white, so the dark theme's card colour has to be set here.
  dark.cardBg = Color(0xFF242424);
  const GridPalette light = palette(false);
  const Color lightText(0xFFC7C7C7);
  const Color darkText(0xFF222222);
  struct Case {
    const GridPalette* palette;
    Color day;
    Color text;
    Color expected;
  };
  const Case cases[] = {
      {&dark, Color(0xFFFBF078), lightText, darkText},         // pale yellow
      {&dark, Color(0xFFD9E8FF), lightText, darkText},         // pale blue
      {&dark, Color(0xFF2D5592), lightText, darkText},         // deep blue: mid grey under the backing
      {&dark, Color(0xFFFBF078), Color(0xFF102060), Color(0xFF102060)},  // a chosen dark text stays
      {&light, Color(0xFFFBF078), Color(0xFF000000), Color(0xFF000000)},
      {&light, Color(0xFF500D00), Color(0xFF000000), Color(0xFF000000)},  // dark day: black still reads on the white backing
  };
  for (const Case& c : cases) {
    // Readability is judged against the ground the entry really stands on, not the raw day colour.
    const Color ground = C::entryGround(*c.palette, c.day);
    EXPECT_EQ(readableOn(c.text, ground), c.expected) << std::hex << c.day.value();
  }
  // Light text that does not read on a dark ground turns white, not dark.
  EXPECT_EQ(readableOn(Color(0xFF303030), Color(0xFF202020)), kWhite);
}

TEST(ZIDeviviraColors, LinesBandAndCards) {
  const GridPalette light = palette(false);
  const GridPalette dark = palette(true);
  // Color::alphaBlend takes the foreground first: primary at 30 % (0x4D) over gray100. The dark
  // theme uses 20 % (0x33) over black at 45 % (0x73).
  EXPECT_EQ(C::border(light), Color::alphaBlend(Color(0x4D14B6F6), Color(0xFFF4F5FB)));
  EXPECT_EQ(C::border(dark), Color::alphaBlend(Color(0x3314B6F6), Color(0x73000000)));
  EXPECT_EQ(C::weekBand(light), Color(0x3314B6F6));
  EXPECT_EQ(C::weekName(light, false), light.textCalendar);
  EXPECT_EQ(C::weekName(light, true), Color(0x4D000000));
  EXPECT_EQ(C::listCard(light, std::nullopt), light.cardBg);
  // The day's colour at half opacity replaces the card colour.
  EXPECT_EQ(C::listCard(light, Color(0xFF112233)), Color(0x80112233));
  EXPECT_EQ(C::listDivider(light, std::nullopt), light.divider);
  // The day's colour at 90 % (0xE6) goes over gray800 at 50 %, so the line stays apart from the
  // card's tint.
  EXPECT_EQ(C::listDivider(light, Color(0xFF112233)), Color::alphaBlend(Color(0xE6112233), Color(0x80333A50)));
}

}  // namespace
}  // namespace moravin
