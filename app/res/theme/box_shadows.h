// The box shadows of cards and fields: each a list of one shadow without spread. Getters
// take the colours of the current theme. UI thread.
#pragma once

#include <vector>

#include "utils/color.h"
#include "res/theme/theme_state.h"

namespace moravin {

struct BoxShadow {
  Color color;
  double offsetX = 0;
  double offsetY = 0;
  double blurRadius = 0;
  double spreadRadius = 0;

  bool operator==(const BoxShadow&) const = default;
};

class BoxShadows final {
 public:
  BoxShadows() = delete;

  [[nodiscard]] static std::vector<BoxShadow> normalBoxShadow();
  [[nodiscard]] static std::vector<BoxShadow> normalBoxShadow(const ThemeState& theme);
  [[nodiscard]] static std::vector<BoxShadow> whiteBoxShadow();
  // One shadow of `color`, offset (0, 7.5) and blur 15 unless given.
  [[nodiscard]] static std::vector<BoxShadow> getNormalShadow(Color color, double offsetX = 0, double offsetY = 7.5,
                                                              double blurRadius = 15);
};

}  // namespace moravin
