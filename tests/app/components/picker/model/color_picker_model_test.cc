// Colour maths of the colour picker and the palette dialogs.
#include <gtest/gtest.h>

#include <cmath>

#include "components/picker/model/color_palettes.h"
#include "components/picker/model/color_picker_kinds.h"
#include "components/picker/model/color_utils.h"

namespace moravin {
namespace {

// The cut-off for a white foreground lies just above brightness 128: 128 still takes white and 130
// does not. Alpha plays no part, as fully transparent white still counts as 255.
TEST(ColorUtils, ForegroundByBrightness) {
  struct Case {
    const char* name;
    Color color;
    int brightness;
    bool white;
  };
  const Case cases[] = {
      {"red", Color{0xFFFF0000}, 139, false},  {"blue", Color{0xFF0000FF}, 86, true},
      {"grey 128", Color{0xFF808080}, 128, true}, {"grey 130", Color{0xFF828282}, 130, false},
      {"transparent white", Color{0x00FFFFFF}, 255, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(perceivedBrightness(c.color), c.brightness);
    EXPECT_EQ(useWhiteForeground(c.color), c.white);
  }
}

// HSV and HSL values list alpha first, then hue, saturation, and value or lightness. White and
// black are edge cases because the textbook formula for HSL saturation divides by min(l, 1 - l),
// which is 0 for both; the expected saturation there is 0.
TEST(ColorUtils, HsvHslConversions) {
  const HSLColor white = hsvToHsl({1, 0, 0, 1});
  EXPECT_DOUBLE_EQ(white.lightness, 1);
  EXPECT_DOUBLE_EQ(white.saturation, 0);
  const HSLColor black = hsvToHsl({1, 0, 0, 0});
  EXPECT_DOUBLE_EQ(black.lightness, 0);
  EXPECT_DOUBLE_EQ(black.saturation, 0);
  // Lightness is v * (1 - s / 2) = 1 * (1 - 0.5) = 0.5, and alpha passes through unchanged.
  const HSLColor red = hsvToHsl({0.5, 0, 1, 1});
  EXPECT_DOUBLE_EQ(red.lightness, 0.5);
  EXPECT_DOUBLE_EQ(red.saturation, 1);
  EXPECT_DOUBLE_EQ(red.alpha, 0.5);
  const HSVColor dark = hslToHsv({1, 120, 0.7, 0});
  EXPECT_DOUBLE_EQ(dark.value, 0);
  EXPECT_DOUBLE_EQ(dark.saturation, 0);
  // A grey has no visible hue, yet its 200 survives the conversion, so a hue picked earlier isn't
  // lost.
  const HSVColor grey = hslToHsv({1, 200, 0, 0.5});
  EXPECT_DOUBLE_EQ(grey.value, 0.5);
  EXPECT_DOUBLE_EQ(grey.saturation, 0);
  EXPECT_DOUBLE_EQ(grey.hue, 200);
  // Round trip over a grid of the HSV square.
  for (int si = 0; si <= 20; ++si) {
    // Value starts at 1/20 because black loses its saturation, as checked above, and could not
    // make the round trip.
    for (int vi = 1; vi <= 20; ++vi) {
      const HSVColor hsv{1, 210, si / 20.0, vi / 20.0};
      const HSVColor back = hslToHsv(hsvToHsl(hsv));
      ASSERT_NEAR(back.saturation, hsv.saturation, 1e-9) << si << "," << vi;
      ASSERT_NEAR(back.value, hsv.value, 1e-9) << si << "," << vi;
      ASSERT_EQ(back.hue, 210);
    }
  }
}

TEST(ColorUtils, ArgbRoundTripAndAchromaticHue) {
  for (std::uint32_t rgb : {0xFF0000u, 0x00FF00u, 0x123456u, 0xFEDCBAu, 0x808080u, 0x000000u, 0xFFFFFFu}) {
    const Color c{0xFF000000u | rgb};
    EXPECT_EQ(HSVColor::fromColor(c).toColor(), c) << std::hex << rgb;
  }
  // Equal channels define no hue; 0 is the fixed answer, and the slider's starting position for
  // grey relies on it.
  for (std::uint32_t grey : {0xFF000000u, 0xFF808080u, 0xFFFFFFFFu}) {
    EXPECT_EQ(HSVColor::fromColor(Color{grey}).hue, 0);
  }
  EXPECT_EQ(HSLColor({1, 0, 1, 0.5}).toColor(), Color{0xFFFF0000});
}

TEST(ColorPickerKinds, NumbersOfRed) {
  const HSVColor red = HSVColor::fromColor(Color{0xFFFF0000});
  using A = std::array<std::string, 3>;
  // The parentheses keep the commas inside the braces from splitting the macro's arguments. One
  // HSV red feeds all three notations: its value is 100%, while its lightness is 50%.
  EXPECT_EQ(ColorPickerKinds::colorValue(ColorLabelType::rgb, red), (A{"255", "0", "0"}));
  EXPECT_EQ(ColorPickerKinds::colorValue(ColorLabelType::hsv, red), (A{"0°", "100%", "100%"}));
  EXPECT_EQ(ColorPickerKinds::colorValue(ColorLabelType::hsl, red), (A{"0°", "100%", "50%"}));
  EXPECT_STREQ(ColorPickerKinds::labelLetters(ColorLabelType::hsl)[2], "L");
}

TEST(ColorPickerKinds, PaletteClampsAndKeepsHue) {
  const HSVColor start{1, 200, 0.5, 0.5};
  struct Case {
    const char* name;
    double x, y;
    double s, v;
  };
  // A 300 x 300 palette; pointers beyond it keep going along the nearest edge.
  const Case cases[] = {
      {"left of and above", -40, -10, 0, 1},
      {"right of and below", 400, 350, 1, 0},
      {"inside", 75, 225, 0.25, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fractions are clamped to 0..1 and y is turned over, so 0 is the bottom edge: (75, 225)
    // gives x = 75 / 300 = 0.25 and y = 1 - 225 / 300 = 0.25, which become saturation and value.
    const PalettePoint f = ColorPickerKinds::pointerFractions(c.x, c.y, 300, 300);
    const auto out = ColorPickerKinds::pointerColor(PaletteType::hsvWithHue, start, f.x, f.y);
    ASSERT_TRUE(out);
    EXPECT_DOUBLE_EQ(out->saturation, c.s);
    EXPECT_DOUBLE_EQ(out->value, c.v);
    EXPECT_EQ(out->hue, 200);  // saturation 0 keeps the hue chosen on the slider
  }
  // The way back from colour to pixels: x = 0.25 * 300 = 75 and y = (1 - 0.75) * 200 = 50. The
  // unequal sides would reveal a mix-up of width and height.
  const PalettePoint m = ColorPickerKinds::markerCentre(PaletteType::hsvWithHue, {1, 10, 0.25, 0.75}, 300, 200);
  EXPECT_DOUBLE_EQ(m.x, 75);
  EXPECT_DOUBLE_EQ(m.y, 50);
}

TEST(ColorPickerKinds, SliderDeadEndsAndHue359) {
  const double w = 260;
  // Positions 3 and 15 both give 0 and 250 already gives 1, so each end of the track has a stretch
  // where the fraction stays put.
  EXPECT_DOUBLE_EQ(ColorPickerKinds::sliderFraction(3, w), 0);
  EXPECT_DOUBLE_EQ(ColorPickerKinds::sliderFraction(15, w), 0);
  EXPECT_DOUBLE_EQ(ColorPickerKinds::sliderFraction(250, w), 1);
  EXPECT_DOUBLE_EQ(ColorPickerKinds::sliderFraction(130, w), 0.5);
  // The far end stops at 359 because hue 360 is the same red as 0, and the thumb would then jump
  // back to the left end.
  EXPECT_DOUBLE_EQ(ColorPickerKinds::trackColor(TrackType::hue, {1, 0, 1, 1}, 1).hue, 359);
  EXPECT_DOUBLE_EQ(ColorPickerKinds::thumbOffset(ColorPickerKinds::trackPosition(TrackType::hue, {1, 180, 1, 1}), w),
                   130);
  // A grey starts with the hue thumb at the left end.
  EXPECT_DOUBLE_EQ(ColorPickerKinds::trackPosition(TrackType::hue, HSVColor::fromColor(Color{0xFF808080})), 0);
}

// One row per palette kind: its slider, and the marker at the colour a pointer there gives.
TEST(ColorPickerKinds, EveryKindMapsPointerToMarker) {
  struct Case {
    const char* name;
    PaletteType kind;
    TrackType track;
  };
  const Case cases[] = {
      {"hsvWithHue", PaletteType::hsvWithHue, TrackType::hue},
      {"hsvWithValue", PaletteType::hsvWithValue, TrackType::value},
      {"hsvWithSaturation", PaletteType::hsvWithSaturation, TrackType::saturation},
      {"hslWithHue", PaletteType::hslWithHue, TrackType::hue},
      {"hslWithLightness", PaletteType::hslWithLightness, TrackType::lightness},
      {"hslWithSaturation", PaletteType::hslWithSaturation, TrackType::saturationForHSL},
      {"rgbWithRed", PaletteType::rgbWithRed, TrackType::red},
      {"rgbWithGreen", PaletteType::rgbWithGreen, TrackType::green},
      {"rgbWithBlue", PaletteType::rgbWithBlue, TrackType::blue},
  };
  const HSVColor start{1, 90, 0.6, 0.8};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ColorPickerKinds::sliderByPaletteType(c.kind), c.track);
    // Pointer at (0.3, 0.6) of a 255 x 255 palette: the marker lands there again (RGB kinds
    // to within a channel step).
    const auto out = ColorPickerKinds::pointerColor(c.kind, start, 0.3, 0.6);
    ASSERT_TRUE(out);
    // A side of 255 makes one pixel equal to one 8-bit channel step, so the tolerance of 1.0
    // covers channel rounding. The second fraction counts from the bottom, hence 0.6 shows up as
    // 0.4 * 255 = 102 from the top.
    const PalettePoint m = ColorPickerKinds::markerCentre(c.kind, *out, 255, 255);
    EXPECT_NEAR(m.x, 0.3 * 255, 1.0);
    EXPECT_NEAR(m.y, 0.4 * 255, 1.0);
  }
  // The wheel stays out of the table since pointerColor gives nothing for it. Its marker still has
  // a place: hue 90 at full saturation lies 100 straight above the centre (100, 100), so at (100,
  // 0).
  EXPECT_EQ(ColorPickerKinds::sliderByPaletteType(PaletteType::hueWheel), TrackType::value);
  EXPECT_FALSE(ColorPickerKinds::pointerColor(PaletteType::hueWheel, start, 0.5, 0.5));
  const PalettePoint wheel = ColorPickerKinds::markerCentre(PaletteType::hueWheel, {1, 90, 1, 1}, 200, 200);
  EXPECT_NEAR(wheel.x, 100, 1e-9);
  EXPECT_NEAR(wheel.y, 0, 1e-9);
}

TEST(ColorPalettes, CheckColoursOfTheTables) {
  for (Color c : ColorPalettes::textColors()) {
    EXPECT_EQ(ColorPalettes::checkColor(c), Color{0xFFFFFFFF}) << c.toHex();
  }
  // These colours need a black check mark; the loop below expects white for each table colour
  // missing here, so a change to the table may need a change here and in the count of 9.
  const std::set<std::uint32_t> blackInB{0xFFF9BC0B, 0xFFFBF078, 0xFFCBFB91, 0xFFB5CEF6, 0xFFD7B1F9,
                                         0xFFE6C9A8, 0xFFF5D107, 0xFF61D2BA, 0xFFFFD9E9, 0xFFFAE3CE,
                                         0xFFCDF0EB, 0xFFD9E8FF, 0xFFD4CDF0};
  int white = 0;
  for (Color c : ColorPalettes::multiColors()) {
    const bool black = ColorPalettes::checkColor(c) == Color{0xFF000000};
    EXPECT_EQ(black, blackInB.count(c.value()) == 1) << c.toHex();
    white += black ? 0 : 1;
  }
  EXPECT_EQ(white, 9);
  for (const auto& [bg, text] : ColorPalettes::notePairs()) {
    EXPECT_EQ(ColorPalettes::checkColor(bg), Color{0xFF000000}) << bg.toHex();
  }
  EXPECT_EQ(ColorPalettes::textColors().size(), 22u);
  EXPECT_EQ(ColorPalettes::noteTextColors().back(), Color{0xFF4A0081});
  EXPECT_EQ(ColorPalettes::noteTextFor(Color{0xFFF6DA7E}), Color{0xFF503F06});
  EXPECT_FALSE(ColorPalettes::noteTextFor(Color{0xFF123456}));
}

TEST(ColorPalettes, PanelAndEntries) {
  const Color gray200{0xFFEEEEEE};
  // Both of these primaries map to one fixed panel colour instead of the blend that the red
  // primary gets.
  EXPECT_EQ(ColorPalettes::panelColor(Color{0xFF14B6F6}, gray200), Color{0xFFA0BBE5});
  EXPECT_EQ(ColorPalettes::panelColor(Color{0xFF00AFF5}, gray200), Color{0xFFA0BBE5});
  // Primary at half opacity over grey 200.
  EXPECT_EQ(ColorPalettes::panelColor(Color{0xFFFF0000}, gray200), Color::alphaBlend(Color{0x80FF0000}, gray200));
  const Color scaffold{0xFFF5F5F5};
  // Two entries go in front of the 22 text colours, which makes 24: first the default, then the
  // custom one, then the fixed colours.
  const auto palette = ColorPalettes::palette(scaffold, ColorPalettes::textColors());
  ASSERT_EQ(palette.size(), 24u);
  EXPECT_EQ(ColorPalettes::columnCount(palette.size()), 12);
  EXPECT_EQ(ColorPalettes::entryOf(palette[0], scaffold), ColorPalettes::Entry::defaultEntry);
  EXPECT_EQ(ColorPalettes::entryOf(palette[1], scaffold), ColorPalettes::Entry::custom);
  EXPECT_EQ(ColorPalettes::entryOf(palette[2], scaffold), ColorPalettes::Entry::fixed);
  EXPECT_EQ(ColorPalettes::columnCount(ColorPalettes::palette(scaffold, ColorPalettes::noteTextColors()).size()), 8);
}

}  // namespace
}  // namespace moravin
