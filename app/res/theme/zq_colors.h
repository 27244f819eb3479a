// The named colours every screen takes its colours from, resolved for the dark or light
// variant and the theme colour, and the colour texts stored in records and line markup
// ("1A2B3C", background colours written blue first). Stateless; getColor reads the theme
// of ThemeService on every call. UI thread for getColor, any thread for the rest.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "utils/color.h"

namespace moravin {

class ZQColors final {
 public:
  // The colour of a name the table lacks.
  static constexpr Color kUnknown{0xFF14B6F6};

  ZQColors() = delete;

  // The colour of `name` for the current dark mode and theme colour.
  [[nodiscard]] static Color getColor(std::string_view name);
  // The same for an explicit variant: nine-entry names follow `themeColor` (1 = default,
  // 2..8 the other themes; any other value counts as the default), two-entry names
  // `dark`, one-entry names neither.
  [[nodiscard]] static Color resolve(std::string_view name, bool dark, int themeColor);
  [[nodiscard]] static bool contains(std::string_view name);
  // Every name, in table order.
  [[nodiscard]] static std::span<const std::string_view> names();

  // "#FF0000", "0x00FF00", "112233": six digits read as opaque, eight keep their alpha;
  // the empty text gives transparent black, unreadable text counts as 0 (opaque black).
  [[nodiscard]] static Color string2Color(std::string_view text);
  // Six upper-case hex digits RRGGBB (alpha dropped); nothing gives the empty text.
  [[nodiscard]] static std::string color2String(std::optional<Color> color);
  // As string2Color for a text written blue first ("#" allowed, "0x" not): 112233 gives
  // FF332211.
  [[nodiscard]] static Color string2BgColor(std::string_view text);
  // The inverse of string2BgColor: FF332211 gives "112233".
  [[nodiscard]] static std::string bgColor2String(std::optional<Color> color);

  // Red and blue exchanged, alpha and green kept.
  [[nodiscard]] static constexpr Color swapRedBlue(Color c) {
    return Color::fromARGB(c.alpha(), c.blue(), c.green(), c.red());
  }

 private:
  [[nodiscard]] static Color parse(std::string_view text, bool allowHexPrefix);
};

}  // namespace moravin
