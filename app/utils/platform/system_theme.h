// Typed client of the system-theme plug-in: the desktop theme's accent colour
// (its selection colour) and whether the desktop asks for dark themes. A failed
// or malformed answer gives none and a log line. UI thread.
#pragma once

#include <optional>

#include "utils/color.h"

namespace moravin {

class SystemTheme final {
 public:
  SystemTheme() = delete;

  // The colour is opaque.
  [[nodiscard]] static std::optional<Color> accentColor();
  [[nodiscard]] static std::optional<bool> prefersDark();
};

}  // namespace moravin
