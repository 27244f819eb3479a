// A colour as alpha, hue (degrees 0..360), saturation and value (0..1), the form the
// colour picker edits, so a colour of saturation 0 keeps its hue. Converts to and from
// ARGB by the hexcone model; an achromatic colour converts to hue 0. Plain value.
#pragma once

#include "utils/color.h"

namespace moravin {

struct HSVColor {
  double alpha = 1;
  double hue = 0;
  double saturation = 0;
  double value = 0;

  [[nodiscard]] static HSVColor fromColor(Color color);
  // Channels rounded to the nearest 8-bit value.
  [[nodiscard]] Color toColor() const;
  bool operator==(const HSVColor&) const = default;

  // The ARGB colour of a hue (degrees) with `chroma` and the grey `match` added to every
  // channel (the last step of the hexcone conversions, shared with HSL).
  [[nodiscard]] static Color fromChroma(double alpha, double hue, double chroma, double match);
};

}  // namespace moravin
