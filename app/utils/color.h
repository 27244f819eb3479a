// A 32-bit ARGB colour (alpha in the top byte) with the few operations the theme needs:
// channel access, opacity, alpha blending and CSS text. Plain value type.
#pragma once

#include <cstdint>
#include <string>

namespace moravin {

class Color final {
 public:
  constexpr Color() = default;
  constexpr explicit Color(std::uint32_t argb) : argb_(argb) {}
  static constexpr Color fromARGB(int a, int r, int g, int b) {
    return Color((static_cast<std::uint32_t>(a & 0xff) << 24) | (static_cast<std::uint32_t>(r & 0xff) << 16) |
                 (static_cast<std::uint32_t>(g & 0xff) << 8) | static_cast<std::uint32_t>(b & 0xff));
  }

  [[nodiscard]] constexpr std::uint32_t value() const { return argb_; }
  [[nodiscard]] constexpr int alpha() const { return static_cast<int>((argb_ >> 24) & 0xff); }
  [[nodiscard]] constexpr int red() const { return static_cast<int>((argb_ >> 16) & 0xff); }
  [[nodiscard]] constexpr int green() const { return static_cast<int>((argb_ >> 8) & 0xff); }
  [[nodiscard]] constexpr int blue() const { return static_cast<int>(argb_ & 0xff); }
  [[nodiscard]] constexpr double opacity() const { return alpha() / 255.0; }

  [[nodiscard]] constexpr Color withAlpha(int a) const { return fromARGB(a, red(), green(), blue()); }
  // Alpha = round(255 x opacity), opacity clamped to 0..1.
  [[nodiscard]] Color withOpacity(double opacity) const;
  // `foreground` painted over `background` with the source-over rule, in 8-bit integers.
  [[nodiscard]] static Color alphaBlend(Color foreground, Color background);

  // "#RRGGBB" when opaque, else "rgba(r, g, b, a)" with a in 0..1.
  [[nodiscard]] std::string toCss() const;
  // "AARRGGBB" in upper case.
  [[nodiscard]] std::string toHex() const;
  // "#RRGGBBAA" in upper case, as Pango markup takes a colour.
  [[nodiscard]] std::string toMarkup() const;

  constexpr bool operator==(const Color&) const = default;

 private:
  std::uint32_t argb_ = 0;
};

}  // namespace moravin
