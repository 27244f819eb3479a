/*
 * Computes luminance and brightness from 8-bit channels and converts between HSV and HSL by closed
 * formulas. The two brightness measures serve different questions: a quick weighted mean decides
 * white or dark foreground, while the contrast test is built on gamma-expanded luminance.
 */
#include "components/picker/model/color_utils.h"

#include <algorithm>
#include <cmath>

namespace moravin {

int perceivedBrightness(Color color) {
  // The weights add up to 1, so the result stays in 0..255. Pure red gives 139 and pure blue 86,
  // so against the limit of 130 only blue gets a white foreground.
  const double r = color.red(), g = color.green(), b = color.blue();
  return static_cast<int>(std::lround(std::sqrt(0.299 * r * r + 0.587 * g * g + 0.114 * b * b)));
}

bool useWhiteForeground(Color color) { return perceivedBrightness(color) < 130; }

HSLColor hsvToHsl(const HSVColor& hsv) {
  const double s = hsv.saturation, v = hsv.value;
  const double l = (2 - s) * v / 2;
  double sl = 0;
  // Black and white (l of 0 or 1) would divide by zero, so they keep saturation 0. Saturation 0.5
  // and value 0.8 give l = 0.6 and sl = 0.4 / 0.8 = 0.5; hslToHsv turns these back into 0.5 and
  // 0.8.
  if (l != 0 && l != 1) sl = l < 0.5 ? s * v / (2 * l) : s * v / (2 - 2 * l);
  return {hsv.alpha, hsv.hue, std::clamp(sl, 0.0, 1.0), std::clamp(l, 0.0, 1.0)};
}

HSVColor hslToHsv(const HSLColor& hsl) {
  const double s = hsl.saturation, l = hsl.lightness;
  const double m = l < 0.5 ? l : 1 - l;
  const double v = l + s * m;
  const double sv = v == 0 ? 0 : 2 - 2 * l / v;
  return {hsl.alpha, hsl.hue, std::clamp(sv, 0.0, 1.0), std::clamp(v, 0.0, 1.0)};
}

double relativeLuminance(Color color) {
  auto linear = [](int channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(color.red()) + 0.7152 * linear(color.green()) + 0.0722 * linear(color.blue());
}

Color readableOn(Color text, Color ground) {
  constexpr Color kDarkText{0xFF222222};
  constexpr Color kWhite{0xFFFFFFFF};
  // The luminance ignores alpha, so the ground must be opaque before the text is blended over it
  // and the two are compared.
  ground = ground.withAlpha(0xFF);
  const auto contrast = [](Color a, Color b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
  };
  // The blended colour is only measured; the caller gets `text` back with its own alpha.
  if (contrast(Color::alphaBlend(text, ground), ground) >= 3.0) return text;
  return contrast(kDarkText, ground) >= contrast(kWhite, ground) ? kDarkText : kWhite;
}

}  // namespace moravin
