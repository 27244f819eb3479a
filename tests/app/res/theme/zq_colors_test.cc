/*
 * Tables of inputs and expected values check the named colour lookup, the conversions between
 * colours and text, and the arithmetic of Color itself. Lookup goes from a name, a dark flag and a
 * theme colour number to one colour, with fallbacks for unknown names and numbers. Text conversion
 * comes in two forms, a plain one in red, green, blue order and a background one with red and blue
 * swapped, and each must undo its own counterpart.
 */
#include <gtest/gtest.h>

#include <optional>

#include "res/theme/zq_colors.h"

namespace moravin {
namespace {

struct Named {
  const char* name;
  bool dark;
  int themeColor;
  std::uint32_t expected;
};

const Named kNamed[] = {
    {"primary", false, 1, 0xFF14B6F6},
    {"primary", true, 1, 0xFF00AFF5},
    {"primary", false, 2, 0xFFF4A7D3},  // pink in both modes
    {"primary", true, 2, 0xFFF4A7D3},
    {"primary", true, 8, 0xFF7BC5FF},
    {"primaryBegin", false, 7, 0xFFF3CA3A},
    {"primaryNoTheme", false, 5, 0xFF14B6F6},  // ignores the theme colour
    {"primaryNoTheme", true, 5, 0xFF00AFF5},
    {"textBorder", false, 1, 0xFFD6DCE4},
    {"textBorder", true, 1, 0xFF677587},
    {"loadingBg", false, 1, 0xCD4C4C4C},
    {"normalShadow", false, 1, 0x10001132},
    {"gray_350", true, 3, 0xFFB2B9CD},     // one entry: both modes
    {"cdtextCustom", true, 1, 0xFF0FA2DC},
    {"noSuchName", true, 4, 0xFF14B6F6},   // unknown names
    // A stored colour outside 1..8 reads as the default colour.
    {"primary", false, 0, 0xFF14B6F6},
    {"primary", true, 9, 0xFF00AFF5},
    {"primary", true, -3, 0xFF00AFF5},
};

TEST(ZQColors, ResolveNamedColours) {
  // The trace names the row that failed, since every row reports from the same line.
  for (const Named& c : kNamed) {
    SCOPED_TRACE(std::string(c.name) + (c.dark ? " dark " : " light ") + std::to_string(c.themeColor));
    EXPECT_EQ(ZQColors::resolve(c.name, c.dark, c.themeColor), Color(c.expected));
  }
  // The rows above only sample the names, so the total guards against one being lost or added
  // unnoticed.
  EXPECT_EQ(ZQColors::names().size(), 60u);
  EXPECT_TRUE(ZQColors::contains("editFunctionBorder"));
}

struct TextToColor {
  const char* text;
  std::uint32_t color;
  // The same text read as a background has its red and blue bytes exchanged: 112233 becomes
  // 332211. Alpha stays in front, so 80112233 becomes 80332211.
  std::uint32_t bgColor;
};

// Six digits get alpha FF. Empty text gives fully transparent, whereas text that cannot be read
// gives opaque black, so the two can be told apart.
const TextToColor kTexts[] = {
    {"#FF0000", 0xFFFF0000, 0xFF0000FF},
    {"0x00FF00", 0xFF00FF00, 0xFF000000},  // "0x" is unreadable as a background text
    {"", 0x00000000, 0x00000000},
    {"zz", 0xFF000000, 0xFF000000},
    {"112233", 0xFF112233, 0xFF332211},
    {"#abcdef", 0xFFABCDEF, 0xFFEFCDAB},
    {"1A2B3C", 0xFF1A2B3C, 0xFF3C2B1A},
    {"FF112233", 0xFF112233, 0xFF332211},
    // Eight digits keep their own alpha.
    {"80112233", 0x80112233, 0x80332211},
    {"00112233", 0x00112233, 0x00332211},
    {"#", 0xFF000000, 0xFF000000},
    {"12 34", 0xFF000000, 0xFF000000},
    {"1234567890ABCDEF0", 0xFF000000, 0xFF000000},  // too long to read
};

TEST(ZQColors, TextToColour) {
  for (const TextToColor& c : kTexts) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ZQColors::string2Color(c.text), Color(c.color));
    EXPECT_EQ(ZQColors::string2BgColor(c.text), Color(c.bgColor));
  }
}

TEST(ZQColors, ColourToText) {
  EXPECT_EQ(ZQColors::color2String(Color(0xFF1A2B3C)), "1A2B3C");
  // Alpha is dropped from the text, and leading zeros are kept so that there are six digits.
  EXPECT_EQ(ZQColors::color2String(Color(0x80112233)), "112233");
  EXPECT_EQ(ZQColors::color2String(Color(0x00000A0B)), "000A0B");
  EXPECT_EQ(ZQColors::color2String(std::nullopt), "");
  EXPECT_EQ(ZQColors::bgColor2String(Color(0xFF332211)), "112233");
  EXPECT_EQ(ZQColors::bgColor2String(std::nullopt), "");
}

TEST(ZQColors, ConversionsRoundTripOpaqueColours) {
  // The round trip holds for opaque colours only: 80112233 is written as 112233 and would come
  // back as FF112233.
  for (std::uint32_t rgb : {0x000000u, 0x123456u, 0xFFFFFFu, 0x0A0B0Cu, 0xF4A7D3u}) {
    const Color c(0xFF000000u | rgb);
    EXPECT_EQ(ZQColors::string2Color(ZQColors::color2String(c)), c);
    EXPECT_EQ(ZQColors::string2BgColor(ZQColors::bgColor2String(c)), c);
    EXPECT_EQ(ZQColors::string2Color("#" + ZQColors::color2String(c)), c);  // as the line markup writes it
  }
}

TEST(Color, OpacityAndBlend) {
  EXPECT_EQ(Color(0xFF14B6F6).withOpacity(0.2), Color(0x3314B6F6));
  // Opacity above 1 is clamped to fully opaque.
  EXPECT_EQ(Color(0xFF14B6F6).withOpacity(7), Color(0xFF14B6F6));
  EXPECT_EQ(Color::alphaBlend(Color(0x00123456), Color(0xFF000000)), Color(0xFF000000));
  EXPECT_EQ(Color::alphaBlend(Color(0x3314B6F6), Color(0xFFFEFEFE)), Color(0xFFCFEFFC));
  // Two half-transparent layers: 128 + 128 × 127 / 255 = 191.75, stored as BF.
  EXPECT_EQ(Color::alphaBlend(Color(0x80FF0000), Color(0x800000FF)).alpha(), 0xBF);
  EXPECT_EQ(Color(0xFF14B6F6).toCss(), "#14B6F6");
  EXPECT_EQ(Color(0x80000000).toCss(), "rgba(0, 0, 0, 0.502)");
}

}  // namespace
}  // namespace moravin
