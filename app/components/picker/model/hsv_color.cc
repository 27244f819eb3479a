/*
 * Converts between ARGB and HSV through the largest channel and the spread between channels. The
 * way back splits the hue circle into six sectors of 60 degrees, a step that HSL shares by passing
 * its own chroma and match.
 */
#include "components/picker/model/hsv_color.h"

#include <algorithm>
#include <cmath>

namespace moravin {

HSVColor HSVColor::fromColor(Color color) {
  const double r = color.red() / 255.0, g = color.green() / 255.0, b = color.blue() / 255.0;
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double delta = max - min;
  double hue = 0;
  if (delta > 0) {
    if (max == r) {
      // std::fmod keeps the sign, so hues between magenta and red come out negative and are lifted
      // by 360 below: magenta gives -60, then 300.
      hue = 60 * std::fmod((g - b) / delta, 6.0);
    } else if (max == g) {
      hue = 60 * ((b - r) / delta + 2);
    } else {
      hue = 60 * ((r - g) / delta + 4);
    }
    if (hue < 0) hue += 360;
  }
  // Black has max 0, so its saturation is set to 0 instead of dividing by it.
  return {color.alpha() / 255.0, hue, max == 0 ? 0 : delta / max, max};
}

Color HSVColor::toColor() const {
  const double v = std::clamp(value, 0.0, 1.0);
  const double chroma = v * std::clamp(saturation, 0.0, 1.0);
  return fromChroma(alpha, hue, chroma, v - chroma);
}

Color HSVColor::fromChroma(double alpha, double hue, double chroma, double match) {
  // Hue 360 wraps to 0 and so lands in the red sector.
  const double h = std::fmod(std::clamp(hue, 0.0, 360.0), 360.0);
  // The second channel rises and falls across each pair of sectors. Hue 30 with chroma 1 and match
  // 0 gives 0.5, so red 255, green 128, blue 0.
  const double secondary = chroma * (1 - std::abs(std::fmod(h / 60, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h / 60)) {
    case 0: r = chroma, g = secondary; break;
    case 1: r = secondary, g = chroma; break;
    case 2: g = chroma, b = secondary; break;
    case 3: g = secondary, b = chroma; break;
    case 4: r = secondary, b = chroma; break;
    default: r = chroma, b = secondary; break;
  }
  // Alpha arrives here unclamped from both callers, so this clamp is what keeps it within a byte.
  auto byte = [](double x) { return static_cast<int>(std::lround(std::clamp(x, 0.0, 1.0) * 255)); };
  return Color::fromARGB(byte(alpha), byte(r + match), byte(g + match), byte(b + match));
}

}  // namespace moravin
