#include "components/picker/model/hsl_color.h"

#include <algorithm>
#include <cmath>

namespace moravin {

Color HSLColor::toColor() const {
  const double s = std::clamp(saturation, 0.0, 1.0);
  const double l = std::clamp(lightness, 0.0, 1.0);
  const double h = std::fmod(std::clamp(hue, 0.0, 360.0), 360.0);
  const double chroma = (1 - std::abs(2 * l - 1)) * s;
  const double secondary = chroma * (1 - std::abs(std::fmod(h / 60, 2.0) - 1));
  const double match = l - chroma / 2;
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h / 60)) {
    case 0: r = chroma, g = secondary; break;
    case 1: r = secondary, g = chroma; break;
    case 2: g = chroma, b = secondary; break;
    case 3: g = secondary, b = chroma; break;
    case 4: r = secondary, b = chroma; break;
    default: r = chroma, b = secondary; break;
  }
  auto byte = [](double x) { return static_cast<int>(std::lround(std::clamp(x, 0.0, 1.0) * 255)); };
  return Color::fromARGB(byte(alpha), byte(r + match), byte(g + match), byte(b + match));
}

}  // namespace moravin
