/*
 * Reads two desktop theme settings through the plug-in and checks each answer before use: the
 * accent must be a string that parseRgb() accepts, the dark preference a boolean.
 */
#include "utils/platform/system_theme.h"

#include <cctype>
#include <cstdint>
#include <string>

#include "utils/platform/platform_call.h"

namespace moravin {

namespace {

constexpr const char* kSystemThemeChannel = "moravin/system_theme";

// "#RRGGBB", hex digits in either case; anything else is not a colour.
std::optional<Color> parseRgb(const std::string& text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  std::uint32_t rgb = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    // The cast matters because isxdigit, isdigit and tolower are undefined for most negative
    // values, which a plain char can hold.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isxdigit(c)) return std::nullopt;
    const std::uint32_t digit = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
    // Each digit moves the earlier ones up four bits: "#1A2b3C" goes 0x1, 0x1A, 0x1A2 and ends as
    // 0x1A2B3C.
    rgb = rgb << 4 | digit;
  }
  // Sets the top byte, the alpha, to full, since the text carries none.
  return Color(0xFF000000u | rgb);
}

}  // namespace

std::optional<Color> SystemTheme::accentColor() {
  const std::optional<embedder::Value> answer = PlatformCall::invoke(kSystemThemeChannel, "SystemTheme.accentColor");
  if (!answer) return std::nullopt;
  std::optional<Color> color = answer->isString() ? parseRgb(answer->asString()) : std::nullopt;
  if (!color) PlatformCall::logUnexpected(kSystemThemeChannel, "SystemTheme.accentColor", "not a #RRGGBB colour");
  return color;
}

std::optional<bool> SystemTheme::prefersDark() {
  const std::optional<embedder::Value> answer = PlatformCall::invoke(kSystemThemeChannel, "SystemTheme.prefersDark");
  if (!answer) return std::nullopt;
  if (answer->type() != embedder::Value::Type::boolean) {
    PlatformCall::logUnexpected(kSystemThemeChannel, "SystemTheme.prefersDark", "not a boolean");
    return std::nullopt;
  }
  return answer->asBool();
}

}  // namespace moravin
