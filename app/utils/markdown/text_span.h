// Styled text for showing marked-up lines: a run of text with a style, or a run holding
// child runs. Plain values; the views turn them into their own text attributes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace moravin {

enum class TextDecoration { none, lineThrough };
enum class TextDecorationStyle { solid, double_, dotted, dashed, wavy };

struct TextSpanStyle {
  std::optional<std::uint32_t> color;  // ARGB; none = inherit
  TextDecoration decoration = TextDecoration::none;
  TextDecorationStyle decorationStyle = TextDecorationStyle::solid;
  std::optional<std::uint32_t> decorationColor;  // ARGB; none = the text colour
  std::optional<std::uint32_t> background;       // ARGB; none = no background

  friend bool operator==(const TextSpanStyle&, const TextSpanStyle&) = default;
};

struct TextSpan {
  std::string text;
  TextSpanStyle style;
  std::vector<TextSpan> children;

  friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

}  // namespace moravin
