/*
 * Turns HSL into ARGB by finding the chroma and the smallest channel, then leaving the hue to
 * HSVColor::fromChroma.
 */
#include "components/picker/model/hsl_color.h"

#include <algorithm>
#include <cmath>

#include "components/picker/model/hsv_color.h"

namespace moravin {

Color HSLColor::toColor() const {
  const double l = std::clamp(lightness, 0.0, 1.0);
  // Chroma peaks at lightness 0.5 and is 0 at black and white. Saturation 1 at lightness 0.25
  // gives chroma 0.5 and match 0.
  const double chroma = (1 - std::abs(2 * l - 1)) * std::clamp(saturation, 0.0, 1.0);
  return HSVColor::fromChroma(alpha, hue, chroma, l - chroma / 2);
}

}  // namespace moravin
