// The outline borders of text fields: every corner rounded by the radius, one solid side of
// the given width and colour. Getters take the colours of the current theme; forState() is
// pure. UI thread for the getters.
#pragma once

#include <optional>
#include <string_view>

#include "utils/color.h"
#include "res/theme/theme_state.h"

namespace moravin {

struct InputBorder {
  double radius = 0;
  Color sideColor;
  double sideWidth = 1;

  bool operator==(const InputBorder&) const = default;
};

class BorderStyles final {
 public:
  BorderStyles() = delete;

  // The border named `name` for a theme; nothing for an unknown name.
  [[nodiscard]] static std::optional<InputBorder> forState(std::string_view name, const ThemeState& theme);

  [[nodiscard]] static InputBorder outlineInputGray();
  [[nodiscard]] static InputBorder outlineInputPrimary();
  [[nodiscard]] static InputBorder outlineInputFill();
  [[nodiscard]] static InputBorder outlineInputPrimaryNoTheme();
  [[nodiscard]] static InputBorder outlineInputFillNoTheme();
  [[nodiscard]] static InputBorder searchInputGray();
  [[nodiscard]] static InputBorder searchInputPrimary();
};

}  // namespace moravin
