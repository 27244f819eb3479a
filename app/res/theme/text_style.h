// One text style: font family, colour, size, line height, weight and letter spacing.
// Plain value type.
#pragma once

#include <optional>
#include <string>

#include "utils/color.h"

namespace moravin {

struct TextStyle {
  std::string fontFamily;
  Color color;
  double fontSize = 14;
  std::optional<double> height;  // line height as a multiple of the size; nothing: the font's own
  int fontWeight = 500;
  std::optional<double> letterSpacing;

  bool operator==(const TextStyle&) const = default;
};

}  // namespace moravin
