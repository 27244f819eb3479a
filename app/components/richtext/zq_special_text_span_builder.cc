#include "components/richtext/zq_special_text_span_builder.h"

#include <optional>

#include "components/richtext/command_text.h"
#include "components/richtext/font_text.h"
#include "res/theme/zq_colors.h"
#include "utils/markdown/mark_down.h"

namespace moravin {

namespace {

bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::unique_ptr<SpecialTextExt> ZQSpecialTextSpanBuilder::createSpecialText(std::string_view flag,
                                                                            const TextSpanStyle& base, int index) {
  if (flag.empty()) return nullptr;
  if (endsWith(flag, CommandText::kFlag)) return std::make_unique<CommandText>(base, index);
  if (endsWith(flag, FontText::kFlag)) return std::make_unique<FontText>(base, index - 4);
  return nullptr;
}

std::vector<SpanPiece> ZQSpecialTextSpanBuilder::build(std::string_view text, const TextSpanStyle& base) const {
  std::vector<SpanPiece> pieces;
  pieces.reserve(text.size() / 24 + 1);  // about four pieces for a marked-up line
  const std::size_t size = text.size();
  // Characters in bytes [from, to): the text is UTF-8, so every byte but a continuation
  // byte starts one.
  auto chars = [&text](std::size_t from, std::size_t to) {
    int count = 0;
    for (std::size_t i = from; i < to; ++i) count += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 ? 1 : 0;
    return count;
  };
  auto plain = [&](std::size_t from, std::size_t to) {
    if (to > from) pieces.push_back({std::string(text.substr(from, to - from)), base, false, {}, 0});
  };
  // Stray continuation bytes at the very start still make one character.
  int index = size > 0 && (static_cast<unsigned char>(text[0]) & 0xC0) == 0x80 ? 1 : 0;
  std::size_t from = 0;  // start of the plain stretch not yet given out
  std::optional<std::uint32_t> disable;  // the theme's, looked up once
  while (from < size) {
    // The first start flag completed in the plain stretch: "[" or "<font".
    const std::size_t bracket = text.find(CommandText::kFlag, from);
    const std::size_t font = text.find(FontText::kFlag, from);
    if (bracket == std::string_view::npos && font == std::string_view::npos) break;
    const bool command = font == std::string_view::npos ||
                         (bracket != std::string_view::npos && bracket < font + std::string_view(FontText::kFlag).size() - 1);
    const std::size_t flagStart = command ? bracket : font;
    const std::size_t flagEnd = flagStart + std::string_view(command ? CommandText::kFlag : FontText::kFlag).size();
    plain(from, flagStart);
    const int flagIndex = index + chars(from, flagStart);
    // A start flag recognised on the very last character stays plain text.
    if (flagEnd >= size) {
      from = flagStart;
      break;
    }
    std::unique_ptr<SpecialTextExt> open = createSpecialText(text.substr(flagStart, flagEnd - flagStart), base,
                                                             command ? flagIndex : flagIndex + 4);
    const std::size_t lineEnd = text.find('\n', flagEnd);
    const std::size_t stop = lineEnd == std::string_view::npos ? size : lineEnd + 1;
    if (!disable) disable = ZQColors::getColor("disable").value();
    open->finishInto(text.substr(flagStart, stop - flagStart), lineEnd != std::string_view::npos, *disable, pieces);
    index = flagIndex + chars(flagStart, stop);
    from = stop;
  }
  plain(from, size);
  return pieces;
}

TextSpan ZQSpecialTextSpanBuilder::buildOutside(std::string_view text, const TextSpanStyle& style) {
  TextSpan span;
  span.style = style;
  if (text.empty()) return span;
  std::string joined;
  std::size_t from = 0;
  while (true) {
    const std::size_t nl = text.find('\n', from);
    MarkDown md;
    md.parse(text.substr(from, nl == std::string_view::npos ? std::string_view::npos : nl - from),
             /*appendDelay=*/false);
    joined += md.text;
    if (nl == std::string_view::npos) break;
    joined += '\n';
    from = nl + 1;
  }
  span.text = std::move(joined);
  return span;
}

}  // namespace moravin
