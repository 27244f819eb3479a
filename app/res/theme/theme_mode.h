// The theme mode ("system", "light", "dark") and the eight theme colours, with their stored
// forms under "theme_mode" and "theme_color_mode".
#pragma once

#include <optional>
#include <string_view>

namespace moravin {

enum class EThemeMode { system = 0, light = 1, dark = 2 };

// Stored values 1..8.
enum class EThemeColor : int { defcolor = 1, pink = 2, golden = 3, sexy = 4, spring = 5, summer = 6, fall = 7, winter = 8 };

struct ThemeModeExtension final {
  ThemeModeExtension() = delete;
  // The stored text of a mode.
  [[nodiscard]] static constexpr std::string_view value(EThemeMode mode) {
    switch (mode) {
      case EThemeMode::light: return "light";
      case EThemeMode::dark: return "dark";
      case EThemeMode::system: break;
    }
    return "system";
  }
  // "dark" and "light" give their modes; any other text gives system.
  [[nodiscard]] static constexpr EThemeMode fromStored(std::string_view text) {
    if (text == "dark") return EThemeMode::dark;
    if (text == "light") return EThemeMode::light;
    return EThemeMode::system;
  }
};

}  // namespace moravin
