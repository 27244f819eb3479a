/*
 * Converts between a colour and positions in a picker, for the two-dimensional area and for the
 * one-dimensional sliders, and formats the colour as text. For the area, markerCentre() goes from
 * colour to point, while pointerFractions() followed by pointerColor() goes back. For a slider,
 * trackPosition() and thumbOffset() place the thumb, and sliderFraction() and trackColor() turn a
 * pointer into a colour. HSV is the form passed in and out; HSL and RGB kinds convert, change
 * their component and convert back. Nothing is stored between calls.
 */
#include "components/picker/model/color_picker_kinds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/picker/model/color_utils.h"

namespace moravin {

namespace {

// Fractions outside 0 to 1 are clamped first, so the result stays within 0 to 255; 0.5 gives
// 127.5, rounded to 128.
int channel(double fraction) { return static_cast<int>(std::lround(255 * std::clamp(fraction, 0.0, 1.0))); }

// An RGB change of a colour back in HSV, alpha kept from the ARGB form.
HSVColor withChannels(const HSVColor& color, std::optional<int> r, std::optional<int> g, std::optional<int> b) {
  // An empty optional keeps that channel. The way through whole-number channels rounds, so hue and
  // saturation may shift a little even where the channel hardly changes.
  const Color c = color.toColor();
  return HSVColor::fromColor(Color::fromARGB(c.alpha(), r.value_or(c.red()), g.value_or(c.green()),
                                             b.value_or(c.blue())));
}

std::string percent(double fraction) { return std::to_string(std::lround(fraction * 100)) + "%"; }
std::string degrees(double hue) { return std::to_string(std::lround(hue)) + "°"; }

}  // namespace

// The slider takes the component its area leaves out: an area of saturation by value needs a hue
// slider, and the wheel, with hue as angle and saturation as distance, needs value.
TrackType ColorPickerKinds::sliderByPaletteType(PaletteType kind) {
  switch (kind) {
    case PaletteType::hsvWithHue:
    case PaletteType::hslWithHue:
      return TrackType::hue;
    case PaletteType::hsvWithValue:
    case PaletteType::hueWheel:
      return TrackType::value;
    case PaletteType::hsvWithSaturation:
      return TrackType::saturation;
    case PaletteType::hslWithLightness:
      return TrackType::lightness;
    case PaletteType::hslWithSaturation:
      return TrackType::saturationForHSL;
    case PaletteType::rgbWithRed:
      return TrackType::red;
    case PaletteType::rgbWithGreen:
      return TrackType::green;
    case PaletteType::rgbWithBlue:
      return TrackType::blue;
  }
  // Reached only by a value that is no enumerator. With no default case, a compiler can warn when
  // a new kind is not handled above.
  return TrackType::hue;
}

// Screen y grows downwards, so the vertical component is flipped to put its maximum at the top.
// For hsvWithHue in a 200 by 100 area, saturation 0.25 and value 0.75 give (50, 25). The axes of
// each kind must match those in pointerColor(), or the marker would leave the pointer.
PalettePoint ColorPickerKinds::markerCentre(PaletteType kind, const HSVColor& color, double w, double h) {
  const HSLColor hsl = hsvToHsl(color);
  const Color argb = color.toColor();
  switch (kind) {
    case PaletteType::hsvWithHue:
      return {w * color.saturation, (1 - color.value) * h};
    case PaletteType::hsvWithValue:
      return {w * color.hue / 360, (1 - color.saturation) * h};
    case PaletteType::hsvWithSaturation:
      return {w * color.hue / 360, (1 - color.value) * h};
    case PaletteType::hslWithHue:
      return {w * hsl.saturation, (1 - hsl.lightness) * h};
    case PaletteType::hslWithLightness:
      return {w * color.hue / 360, (1 - hsl.saturation) * h};
    case PaletteType::hslWithSaturation:
      return {w * color.hue / 360, (1 - hsl.lightness) * h};
    case PaletteType::rgbWithRed:
      // The channels are whole numbers: w makes the first product a double, but the second term
      // needs 255.0 to avoid an integer division.
      return {w * argb.blue() / 255, (1 - argb.green() / 255.0) * h};
    case PaletteType::rgbWithGreen:
      return {w * argb.blue() / 255, (1 - argb.red() / 255.0) * h};
    case PaletteType::rgbWithBlue:
      return {w * argb.red() / 255, (1 - argb.green() / 255.0) * h};
    case PaletteType::hueWheel: {
      // The wheel is the largest circle that fits, centred. Hue 0 lies to the right and 90 at the
      // top, hence the minus before the sine. In a 200 by 100 area the radius is 50, and hue 90
      // with saturation 0.5 gives (100, 25).
      const double radius = std::min(w, h) / 2;
      const double angle = color.hue * std::numbers::pi / 180;
      return {w / 2 + std::cos(angle) * color.saturation * radius, h / 2 - std::sin(angle) * color.saturation * radius};
    }
  }
  return {};
}

PalettePoint ColorPickerKinds::pointerFractions(double x, double y, double w, double h) {
  // An area without size would mean dividing by zero; it answers as its top left corner, where the
  // vertical fraction is 1.
  if (w <= 0 || h <= 0) return {0, 1};
  // The point (50, 25) in a 200 by 100 area gives 0.25 and 0.75. A pointer dragged outside stays
  // at the nearest edge.
  return {std::clamp(x, 0.0, w) / w, 1 - std::clamp(y, 0.0, h) / h};
}

// Takes the fractions of pointerFractions(), with `fy` already 1 at the top, and replaces the two
// components the area shows. The wheel gives no colour here, so callers must handle the empty
// result.
std::optional<HSVColor> ColorPickerKinds::pointerColor(PaletteType kind, const HSVColor& color, double fx,
                                                       double fy) {
  HSVColor out = color;
  HSLColor hsl = hsvToHsl(color);
  switch (kind) {
    case PaletteType::hsvWithHue:
      out.saturation = fx, out.value = fy;
      return out;
    case PaletteType::hsvWithValue:
      out.hue = 360 * fx, out.saturation = fy;
      return out;
    case PaletteType::hsvWithSaturation:
      out.hue = 360 * fx, out.value = fy;
      return out;
    case PaletteType::hslWithHue:
      hsl.saturation = fx, hsl.lightness = fy;
      return hslToHsv(hsl);
    case PaletteType::hslWithLightness:
      hsl.hue = 360 * fx, hsl.saturation = fy;
      return hslToHsv(hsl);
    case PaletteType::hslWithSaturation:
      hsl.hue = 360 * fx, hsl.lightness = fy;
      return hslToHsv(hsl);
    case PaletteType::rgbWithRed:
      // The arguments are in red, green, blue order: the horizontal fraction sets blue and the
      // vertical one green, as markerCentre() draws them.
      return withChannels(color, std::nullopt, channel(fy), channel(fx));
    case PaletteType::rgbWithGreen:
      return withChannels(color, channel(fy), std::nullopt, channel(fx));
    case PaletteType::rgbWithBlue:
      return withChannels(color, channel(fx), channel(fy), std::nullopt);
    case PaletteType::hueWheel:
      return std::nullopt;
  }
  return std::nullopt;
}

// Gives the fraction along the track for the component `kind` names. The HSL kinds must convert
// first, since HSL saturation differs from the HSV one.
double ColorPickerKinds::trackPosition(TrackType kind, const HSVColor& color) {
  const Color argb = color.toColor();
  switch (kind) {
    case TrackType::hue:
      return color.hue / 360;
    case TrackType::saturation:
      return color.saturation;
    case TrackType::saturationForHSL:
      return hsvToHsl(color).saturation;
    case TrackType::value:
      return color.value;
    case TrackType::lightness:
      return hsvToHsl(color).lightness;
    case TrackType::red:
      return argb.red() / 255.0;
    case TrackType::green:
      return argb.green() / 255.0;
    case TrackType::blue:
      return argb.blue() / 255.0;
    case TrackType::alpha:
      return color.alpha;
  }
  return 0;
}

double ColorPickerKinds::sliderFraction(double x, double width) {
  const double track = width - 2 * kTrackInset;
  // Also keeps the clamp from getting an upper bound below 0 when the widget is narrower than its
  // two insets.
  if (track <= 0) return 0;
  // With 100 px left between the insets, a pointer 25 px past the left inset gives 0.25; one on
  // either inset gives 0 or 1.
  return std::clamp(x - kTrackInset, 0.0, track) / track;
}

// Undoes sliderFraction(): on the same track, 0.25 lies 25 px past the left inset. `p` is not
// clamped here.
double ColorPickerKinds::thumbOffset(double p, double width) {
  return (width - 2 * kTrackInset) * p + kTrackInset;
}

HSVColor ColorPickerKinds::trackColor(TrackType kind, const HSVColor& color, double d) {
  HSVColor out = color;
  HSLColor hsl = hsvToHsl(color);
  switch (kind) {
    case TrackType::hue:
      // The right end is hue 359, as 360 would be the same red as 0; the middle, 0.5, gives 179.5.
      out.hue = 359 * d;
      return out;
    case TrackType::saturation:
      out.saturation = d;
      return out;
    case TrackType::saturationForHSL:
      hsl.saturation = d;
      return hslToHsv(hsl);
    case TrackType::value:
      out.value = d;
      return out;
    case TrackType::lightness:
      hsl.lightness = d;
      return hslToHsv(hsl);
    case TrackType::red:
      // Only the named channel is replaced; the other two and alpha come from `color`.
      return withChannels(color, channel(d), std::nullopt, std::nullopt);
    case TrackType::green:
      return withChannels(color, std::nullopt, channel(d), std::nullopt);
    case TrackType::blue:
      return withChannels(color, std::nullopt, std::nullopt, channel(d));
    case TrackType::alpha:
      out.alpha = d;
      return out;
  }
  return out;
}

std::array<const char*, 4> ColorPickerKinds::labelLetters(ColorLabelType kind) {
  switch (kind) {
    case ColorLabelType::rgb:
      return {"R", "G", "B", "A"};
    case ColorLabelType::hsv:
      return {"H", "S", "V", "A"};
    case ColorLabelType::hsl:
      return {"H", "S", "L", "A"};
  }
  return {"R", "G", "B", "A"};
}

const char* ColorPickerKinds::labelName(ColorLabelType kind) {
  switch (kind) {
    case ColorLabelType::rgb:
      return "RGB";
    case ColorLabelType::hsv:
      return "HSV";
    case ColorLabelType::hsl:
      return "HSL";
  }
  return "RGB";
}

// Three texts for the first three letters of labelLetters(); alpha has a letter but no text here.
// Hue is in whole degrees and the fractions in whole percent, so 0.256 reads 26%.
std::array<std::string, 3> ColorPickerKinds::colorValue(ColorLabelType kind, const HSVColor& color) {
  switch (kind) {
    case ColorLabelType::rgb: {
      const Color c = color.toColor();
      return {std::to_string(c.red()), std::to_string(c.green()), std::to_string(c.blue())};
    }
    case ColorLabelType::hsv:
      return {degrees(color.hue), percent(color.saturation), percent(color.value)};
    case ColorLabelType::hsl: {
      const HSLColor hsl = hsvToHsl(color);
      return {degrees(hsl.hue), percent(hsl.saturation), percent(hsl.lightness)};
    }
  }
  return {};
}

}  // namespace moravin
