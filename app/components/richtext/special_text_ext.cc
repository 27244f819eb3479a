#include "components/richtext/special_text_ext.h"

#include <algorithm>

#include "res/theme/zq_colors.h"
#include "utils/markdown/mark_down.h"

namespace moravin {

namespace {

constexpr std::uint32_t kHalfAlpha = 0x80000000u;

std::uint32_t halfOpacity(std::uint32_t argb) { return (argb & 0x00FFFFFFu) | kHalfAlpha; }

// Characters of UTF-8 text, counted as the span builder counts its offsets.
int chars(std::string_view s) {
  int count = 0;
  for (const char c : s) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

}  // namespace

std::vector<SpanPiece> SpecialTextExt::finish(bool withEnd) const {
  std::vector<SpanPiece> pieces;
  finishInto(startFlag_ + content_, withEnd, ZQColors::getColor("disable").value(), pieces);
  return pieces;
}

void SpecialTextExt::finishInto(std::string_view stretch, bool withEnd, std::uint32_t disable,
                                std::vector<SpanPiece>& pieces) const {
  // The stretch as it stands in the text, without its line end.
  std::string_view source = stretch;
  if (!source.empty() && source.back() == '\n') source.remove_suffix(1);
  MarkDown md;
  if (source.find('\n') == std::string_view::npos) {
    md.parse(source, /*appendDelay=*/false);
  } else {
    std::string line(source);
    line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
    md.parse(line, /*appendDelay=*/false);
  }
  TextSpanStyle style = style_;
  if (md.completed) {
    // Faded and struck through in the line's colour, or in "disable" without one.
    style.color = md.color ? halfOpacity(*md.color) : disable;
    style.decoration = TextDecoration::lineThrough;
    style.decorationStyle = TextDecorationStyle::solid;
    style.decorationColor = md.color ? *md.color : disable;
  } else if (md.color) {
    style.color = *md.color;
  }
  std::string prefix = md.getFontStart();
  const bool fontEnd = closesWithFontEnd();
  // The markup is hidden only where it stands in the text exactly as the line's prefix is
  // written: markup written otherwise (attribute order, stray tags) is shown as typed, so
  // no typed character is ever hidden or deleted with a span.
  const bool prefixMatches = source.starts_with(prefix);
  const std::string_view rest = prefixMatches ? source.substr(prefix.size()) : std::string_view();
  const std::string_view visible = fontEnd && rest.ends_with(kFontEndTag) ? rest.substr(0, rest.size() - kFontEndTag.size()) : rest;
  const bool exact = prefixMatches && visible == md.text && (!fontEnd || visible.size() + kFontEndTag.size() == rest.size());
  if (!exact) {
    pieces.push_back({std::string(source), style_, false, {}, 0});
  } else {
    const int prefixChars = chars(prefix);
    const int visibleChars = fontEnd ? chars(visible) : 0;
    if (!prefix.empty()) pieces.push_back({{}, style, true, std::move(prefix), start_});
    // The visible text is the line's text, which parsing made already.
    if (!visible.empty()) pieces.push_back({std::move(md.text), style, false, {}, 0});
    if (fontEnd) pieces.push_back({{}, style, true, std::string(kFontEndTag), start_ + prefixChars + visibleChars});
  }
  if (withEnd) pieces.push_back({"\n", exact ? style : style_, false, {}, 0});
}

}  // namespace moravin
