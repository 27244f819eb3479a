/*
 * Fixed theme states go into the style, border, shadow, system bar and stylesheet builders, and
 * the results are compared with literal values. The builders take the state as an argument, so
 * these cases need no theme service or main loop. The stylesheet cases look for fragments that
 * repeat values from the other tables, so a changed colour or size usually has to be updated in
 * both places. The one setting shared between calls is the stylesheet's text scale, which its test
 * must put back.
 */
#include <gtest/gtest.h>

#include "res/theme/border_styles.h"
#include "res/theme/box_shadows.h"
#include "res/theme/theme_css.h"
#include "res/theme/zq_system_ui_overlay_styles.h"
#include "res/theme/zq_text_styles.h"

namespace moravin {
namespace {

// The fields are the dark flag, the theme colour number, the flag that tints the window, and the
// opacity. Both constants are untinted and use colour 1, so they differ in brightness alone.
const ThemeState kLight{false, 1, false, 1.0};
const ThemeState kDark{true, 1, false, 1.0};

struct StyleCase {
  const char* name;
  const ThemeState* theme;
  std::uint32_t color;
  double size;
  // nullopt means that the style sets no line height at all, which is a different result from a
  // height of 1.0.
  std::optional<double> height;
  int weight;
};

// The rows mix light and dark on purpose: textMainNoTheme14, for example, expects the dark primary
// 00AFF5, and textWhite18 expects white in the light theme.
const StyleCase kStyles[] = {
    {"textCell12", &kLight, 0xFF3D3D3C, 12, 1.2, 500},
    {"textNormalSmall_Powerful112", &kDark, 0xFFC7C7C7, 12, 1.0, 500},
    {"textLeadBig22", &kLight, 0xFF3D3D3C, 22, 1.0, 500},
    {"textNormalMid_Mid14", &kDark, 0xFFA8A8A8, 14, 1.0, 500},
    {"textSubtitle12", &kDark, 0xFFBAB9B9, 12, 1.0, 500},
    {"textTitle18", &kLight, 0xFF3D3D3C, 18, 1.0, 500},
    {"textBody16", &kDark, 0xFFD1D1D1, 16, 1.0, 500},
    {"textHint14", &kLight, 0xFF949EA9, 14, std::nullopt, 500},
    {"textMainNoTheme14", &kDark, 0xFF00AFF5, 14, 1.0, 500},
    {"textBlue16", &kDark, 0xFF2196F3, 16, 1.0, 500},
    {"textWhite18", &kLight, 0xFFFFFFFF, 18, std::nullopt, 500},
    {"textAgreementSubTitle14", &kLight, 0xFF3D3D3C, 14, 1.5, 600},
    {"textAgreementSubContent13", &kDark, 0xFFA8A8A8, 13, 1.5, 500},
};

TEST(ZQTextStyles, StylesFollowTheirNamedColours) {
  for (const StyleCase& c : kStyles) {
    SCOPED_TRACE(c.name);
    const auto style = ZQTextStyles::build(c.name, *c.theme);
    // The style is dereferenced below, so a name that is not found must end the test here.
    ASSERT_TRUE(style.has_value());
    EXPECT_EQ(style->color, Color(c.color));
    EXPECT_EQ(style->fontSize, c.size);
    EXPECT_EQ(style->height, c.height);
    EXPECT_EQ(style->fontWeight, c.weight);
  }
  // The table above samples the styles, so this count is what notices one being added or dropped.
  EXPECT_EQ(ZQTextStyles::styleDefs().size(), 24u);
  // Zero spacing and unset spacing are kept apart: the stylesheet writes "letter-spacing: 0px" for
  // textCell12 because its value is present.
  EXPECT_EQ(ZQTextStyles::build("textCell12", kLight)->letterSpacing, 0.0);
  EXPECT_FALSE(ZQTextStyles::build("textTitle16", kLight)->letterSpacing.has_value());
  // "textMain14" carries the theme colour.
  EXPECT_EQ(ZQTextStyles::build("textMain14", ThemeState{true, 4, false, 1})->color, Color(0xFF914FC4));
  EXPECT_FALSE(ZQTextStyles::build("textNope", kLight).has_value());
}

TEST(BorderStyles, RadiiAndSides) {
  EXPECT_EQ(BorderStyles::forState("outlineInputGray", kLight), (InputBorder{48, Color(0xFFD6DCE4), 1}));
  EXPECT_EQ(BorderStyles::forState("outlineInputGray", kDark), (InputBorder{48, Color(0xFF677587), 1}));
  EXPECT_EQ(BorderStyles::forState("outlineInputFill", kLight), (InputBorder{48, Color(0x1E14B6F6), 1}));
  // Theme colour 2 is pink, but this border keeps the standard dark primary 00AFF5, with alpha 3C
  // where the light fill above has 1E.
  EXPECT_EQ(BorderStyles::forState("outlineInputFillNoTheme", ThemeState{true, 2, false, 1}),
            (InputBorder{48, Color(0x3C00AFF5), 1}));
  // This one does follow the theme colour, so number 2 gives the pink F4A7D3.
  EXPECT_EQ(BorderStyles::forState("searchInputPrimary", ThemeState{false, 2, false, 1}),
            (InputBorder{18, Color(0xFFF4A7D3), 1}));
  EXPECT_FALSE(BorderStyles::forState("nope", kLight).has_value());
}

TEST(BoxShadows, Shadows) {
  // After the colour come the horizontal offset, vertical offset and blur, in the order the
  // stylesheet writes them: 0px 4px 10px.
  EXPECT_EQ(BoxShadows::normalBoxShadow(kLight), (std::vector<BoxShadow>{{Color(0x10001132), 0, 4, 10, 0}}));
  EXPECT_EQ(BoxShadows::normalBoxShadow(kDark), (std::vector<BoxShadow>{{Color(0xFF101010), 0, 4, 10, 0}}));
  EXPECT_EQ(BoxShadows::whiteBoxShadow(), (std::vector<BoxShadow>{{Color(0x10001132), 0, 4, 10, 0}}));
  // With only a colour given, the offsets and blur default to 0, 7.5 and 15; the next call
  // overrides them.
  EXPECT_EQ(BoxShadows::getNormalShadow(Color(0xFF123456)),
            (std::vector<BoxShadow>{{Color(0xFF123456), 0, 7.5, 15, 0}}));
  EXPECT_EQ(BoxShadows::getNormalShadow(Color(0x4D14B6F6), 0, 3, 10),
            (std::vector<BoxShadow>{{Color(0x4D14B6F6), 0, 3, 10, 0}}));
}

TEST(ZQSystemUiOverlayStyles, NavigationBarAndIcons) {
  // Icons take the opposite brightness of the bar they lie on, so a light theme asks for dark
  // icons. The status bar colour has zero alpha and lets the window show through.
  const SystemUiOverlayStyle light = ZQSystemUiOverlayStyles::forState(kLight);
  EXPECT_EQ(light.navigationBarColor, Color(0xFFFFFFFF));
  EXPECT_EQ(light.navigationBarIconBrightness, Brightness::dark);
  EXPECT_EQ(light.statusBarColor, Color(0));
  EXPECT_EQ(light.statusBarBrightness, Brightness::light);
  EXPECT_EQ(light.statusBarIconBrightness, Brightness::dark);

  const SystemUiOverlayStyle dark = ZQSystemUiOverlayStyles::forState(kDark);
  EXPECT_EQ(dark.navigationBarColor, Color(0xFF101010));
  EXPECT_EQ(dark.navigationBarIconBrightness, Brightness::light);
  EXPECT_EQ(dark.statusBarBrightness, Brightness::dark);

  // Tinted: FF14B6F6 at opacity 0.2 over FFFEFEFE.
  const SystemUiOverlayStyle tinted = ZQSystemUiOverlayStyles::forState(ThemeState{false, 1, true, 1.0});
  EXPECT_EQ(tinted.navigationBarColor, Color::alphaBlend(Color(0xFF14B6F6).withOpacity(0.2), Color(0xFFFEFEFE)));
  // Worked through for red: 0x14 is 20 and 0xFE is 254, so 20 × 0.2 + 254 × 0.8 = 207.2, stored as
  // CF. Green gives 239.6 and is stored as EF, so the fraction is dropped, not rounded.
  EXPECT_EQ(tinted.navigationBarColor, Color(0xFFCFEFFC));
  // The window opacity scales the tint: 0.2 × 0.5 = 0.1, and 0.1 × 255 = 25.5 rounds up to 26, the
  // alpha 1A expected below. The base is the dark background 101010.
  const SystemUiOverlayStyle faint = ZQSystemUiOverlayStyles::forState(ThemeState{true, 2, true, 0.5});
  EXPECT_EQ(faint.navigationBarColor, Color::alphaBlend(Color(0x1AF4A7D3), Color(0xFF101010)));

  // This variant takes no state and gives light icons over a fully transparent navigation bar.
  const SystemUiOverlayStyle byLight = ZQSystemUiOverlayStyles::getSystemUIOverlayStyleByLight();
  EXPECT_EQ(byLight.navigationBarColor, Color(0));
  EXPECT_EQ(byLight.navigationBarIconBrightness, Brightness::light);
  EXPECT_EQ(byLight.statusBarBrightness, Brightness::dark);
  EXPECT_EQ(byLight.statusBarIconBrightness, Brightness::light);
}

TEST(ThemeCss, CarriesEveryNamedColourForTheVariant) {
  const std::string light = ThemeCss::build(kLight);
  const std::string dark = ThemeCss::build(ThemeState{true, 2, false, 1});
  EXPECT_NE(light.find("@define-color primary #14B6F6;"), std::string::npos);
  EXPECT_NE(dark.find("@define-color primary #F4A7D3;"), std::string::npos);
  EXPECT_NE(light.find("@define-color scaffoldBg #FFFFFF;"), std::string::npos);
  EXPECT_NE(dark.find("@define-color scaffoldBg #101010;"), std::string::npos);
  // A colour that is not opaque is written as rgba with three decimals: CD is 205, and 205 / 255 =
  // 0.804, while 4C is 76.
  EXPECT_NE(light.find("@define-color loadingBg rgba(76, 76, 76, 0.804);"), std::string::npos);
  EXPECT_NE(dark.find(".textTitle16 { color: #FFFFFF;"), std::string::npos);
  EXPECT_NE(light.find(".textCell12 { color: #3D3D3C; font-family: \"Noto Sans CJK SC\"; font-size: 12px; "
                       "font-weight: 500; letter-spacing: 0px; }"),
            std::string::npos);
  EXPECT_NE(light.find(".searchInputGray { border: 1px solid #D6DCE4; border-radius: 18px; }"), std::string::npos);
  // The same rule turns 10001132 into 17 and 50 for green and blue, with alpha 16 / 255 = 0.063.
  EXPECT_NE(light.find(".normalBoxShadow { box-shadow: 0px 4px 10px rgba(0, 17, 50, 0.063); }"), std::string::npos);
  // A tinted window takes the blended colour.
  EXPECT_NE(ThemeCss::build(ThemeState{false, 1, true, 1.0}).find("background-color: #CFEFFC"), std::string::npos);
}

TEST(ThemeCss, TextSizesFollowTheDesktopScale) {
  // The scale is static and outlives this test, so it is set back right after the build, before
  // any check. Other stylesheet tests expect unscaled sizes such as 12px.
  ThemeCss::setTextScale(2.0);
  const std::string scaled = ThemeCss::build(kLight);
  ThemeCss::setTextScale(1.0);
  EXPECT_NE(scaled.find(".textCell12 { color: #3D3D3C; font-family: \"Noto Sans CJK SC\"; font-size: 24px;"),
            std::string::npos);
  // The toast text has its own rule outside the named styles, and it must scale as well: 15px
  // becomes 30px.
  EXPECT_NE(scaled.find("font-size: 30px"), std::string::npos) << "the toast text";
}

}  // namespace
}  // namespace moravin
