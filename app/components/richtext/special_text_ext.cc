#include "components/richtext/special_text_ext.h"

#include <algorithm>

#include "framework/text_editing_controller.h"
#include "res/theme/zq_colors.h"
#include "utils/markdown/mark_down.h"

namespace moravin {

namespace {

constexpr std::string_view kFontEnd = "</font>";
constexpr std::uint32_t kHalfAlpha = 0x80000000u;

std::uint32_t halfOpacity(std::uint32_t argb) { return (argb & 0x00FFFFFFu) | kHalfAlpha; }

}  // namespace

std::vector<SpanPiece> SpecialTextExt::finish(bool withEnd) const {
  // The stretch as it stands in the text, without its line end.
  std::string source = startFlag_ + content_;
  if (!source.empty() && source.back() == '\n') source.pop_back();
  std::string line = source;
  line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
  MarkDown md;
  md.parse(line, /*appendDelay=*/false);
  TextSpanStyle style = style_;
  if (md.completed) {
    // Faded and struck through in the line's colour, or in "disable" without one.
    const std::uint32_t disable = ZQColors::getColor("disable").value();
    style.color = md.color ? halfOpacity(*md.color) : disable;
    style.decoration = TextDecoration::lineThrough;
    style.decorationStyle = TextDecorationStyle::solid;
    style.decorationColor = md.color ? *md.color : disable;
  } else if (md.color) {
    style.color = *md.color;
  }
  const std::string prefix = md.getFontStart();
  const bool fontEnd = closesWithFontEnd();
  // The markup is hidden only where it stands in the text exactly as the line's prefix is
  // written: markup written otherwise (attribute order, stray tags) is shown as typed, so
  // no typed character is ever hidden or deleted with a span.
  const bool prefixMatches = source.compare(0, prefix.size(), prefix) == 0;
  const std::string rest = prefixMatches ? source.substr(prefix.size()) : std::string();
  const std::string visible = fontEnd && rest.size() >= kFontEnd.size() &&
                                      rest.compare(rest.size() - kFontEnd.size(), kFontEnd.size(), kFontEnd) == 0
                                  ? rest.substr(0, rest.size() - kFontEnd.size())
                                  : rest;
  const bool exact = prefixMatches && visible == md.text && (!fontEnd || visible.size() + kFontEnd.size() == rest.size());
  std::vector<SpanPiece> pieces;
  if (!exact) {
    pieces.push_back({source, style_, false, {}, 0});
  } else {
    if (!prefix.empty()) pieces.push_back({{}, style, true, prefix, start_});
    if (!visible.empty()) pieces.push_back({visible, style, false, {}, 0});
    if (fontEnd) {
      const int at = start_ + TextEditingController::charCount(prefix) + TextEditingController::charCount(visible);
      pieces.push_back({{}, style, true, std::string(kFontEnd), at});
    }
  }
  if (withEnd) pieces.push_back({"\n", exact ? style : style_, false, {}, 0});
  return pieces;
}

}  // namespace moravin
