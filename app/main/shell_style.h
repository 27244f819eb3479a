// The style sheet of the window shell and the dialog toolkit, written against the
// theme's named colours (@primary, @divider, ...), which the theme's own sheet
// defines. Loaded once; the named colours follow every theme switch. UI thread.
#pragma once

#include <string>

namespace moravin {

class ShellStyle final {
 public:
  ShellStyle() = delete;
  // The sheet for a scale factor (sizes are logical px times the scale).
  [[nodiscard]] static std::string css(double scale);
  // Installs it on the default screen (once).
  static void install(double scale);
};

}  // namespace moravin
