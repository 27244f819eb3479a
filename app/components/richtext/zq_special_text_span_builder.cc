#include "components/richtext/zq_special_text_span_builder.h"

#include <glib.h>

#include "components/richtext/command_text.h"
#include "components/richtext/font_text.h"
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
  std::string pending;
  std::unique_ptr<SpecialTextExt> open;
  auto add = [&](std::vector<SpanPiece> more) {
    pieces.insert(pieces.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  };
  int index = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const char* next = g_utf8_find_next_char(p, end);
    if (!next) next = end;
    const std::string_view ch(p, static_cast<std::size_t>(next - p));
    const bool last = next >= end;
    pending += ch;
    if (!open) {
      open = createSpecialText(pending, base, index);
      if (open) {
        const std::size_t flagLength = open->startFlag().size();
        if (pending.size() > flagLength) {
          pieces.push_back({pending.substr(0, pending.size() - flagLength), base, false, {}, 0});
        }
        pending.clear();
      }
    } else {
      open->append(ch);
      if (endsWith(pending, "\n")) {
        add(open->finishText());
        pending.clear();
        open.reset();
      } else if (last) {
        add(open->finishTextWithoutEnd());
        pending.clear();
        open.reset();
      }
    }
    p = next;
    ++index;
  }
  // A start flag recognised on the very last character stays plain text.
  if (open) pieces.push_back({open->startFlag() + open->content(), base, false, {}, 0});
  if (!pending.empty() && !open) pieces.push_back({pending, base, false, {}, 0});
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
