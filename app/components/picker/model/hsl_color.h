// A colour as alpha, hue (degrees), saturation and lightness (0..1). Plain value.
#pragma once

#include "utils/color.h"

namespace moravin {

struct HSLColor {
  double alpha = 1;
  double hue = 0;
  double saturation = 0;
  double lightness = 0;

  // Channels rounded to the nearest 8-bit value.
  [[nodiscard]] Color toColor() const;
  bool operator==(const HSLColor&) const = default;
};

}  // namespace moravin
