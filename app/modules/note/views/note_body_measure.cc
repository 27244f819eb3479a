/*
 * Adds up a note body's height from single characters instead of laying the text out. height()
 * walks the runs, takes each character's size from glyph(), which measures it once and keeps the
 * answer, and closes a paragraph at each line break. Any doubt on the way ends the walk without an
 * answer.
 */
#include "modules/note/views/note_body_measure.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace moravin {

namespace {

// Room left for kerning and rounding when a line's advances are summed: a line counts as
// fitting only when the sum, grown by this share and a pixel, is within the width.
constexpr double kSlack = 0.03;

// Works as an allow list: a script not named here is refused, which costs a real layout but cannot
// give a wrong width. The line break would be refused as a control character, so height() handles
// it before asking.
bool summable(gunichar c) {
  if (c == '\t' || g_unichar_ismark(c) || g_unichar_iszerowidth(c)) return false;
  switch (g_unichar_type(c)) {
    case G_UNICODE_CONTROL:
    case G_UNICODE_FORMAT:
    case G_UNICODE_UNASSIGNED:
    case G_UNICODE_SURROGATE:
    case G_UNICODE_PRIVATE_USE:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
      return false;
    default:
      break;
  }
  switch (g_unichar_get_script(c)) {
    case G_UNICODE_SCRIPT_COMMON:
    case G_UNICODE_SCRIPT_LATIN:
    case G_UNICODE_SCRIPT_GREEK:
    case G_UNICODE_SCRIPT_CYRILLIC:
    case G_UNICODE_SCRIPT_HAN:
    case G_UNICODE_SCRIPT_HIRAGANA:
    case G_UNICODE_SCRIPT_KATAKANA:
    case G_UNICODE_SCRIPT_BOPOMOFO:
    case G_UNICODE_SCRIPT_HANGUL:
      return true;
    default:
      return false;
  }
}

}  // namespace

NoteBodyMeasure& NoteBodyMeasure::of(const TextStyle& style) {
  static std::map<std::string, std::unique_ptr<NoteBodyMeasure>> measures;
  // Colour is left out because it does not change sizes.
  const std::string key = fmt::format("{}|{}|{}|{}|{}", style.fontFamily, style.fontSize, style.fontWeight,
                                      style.height.value_or(-1), style.letterSpacing.value_or(0));
  auto& measure = measures[key];
  if (!measure) measure = std::make_unique<NoteBodyMeasure>(style);
  return *measure;
}

// measure() reads style_, so style_ must stay declared before emptyLine_.
NoteBodyMeasure::NoteBodyMeasure(const TextStyle& style) : style_(style), emptyLine_(measure("")) {}

NoteBodyMeasure::Glyph NoteBodyMeasure::measure(const char* text) const {
  const GridTextLayout line(GridTextLayout::sharedContext(), {{text, style_.color}}, style_, GridTextLayout::Box{});
  // Turns distances from the line's top into offsets from the baseline: height 20 and baseline 15
  // give a top of -15 and a bottom of 5.
  return {line.width(), -line.baseline(), line.height() - line.baseline()};
}

std::optional<NoteBodyMeasure::Glyph> NoteBodyMeasure::glyph(gunichar c) {
  const auto found = glyphs_.find(c);
  if (found != glyphs_.end()) return found->second;
  std::optional<Glyph> measured;
  if (summable(c)) {
    char text[8] = {};
    g_unichar_to_utf8(c, text);
    measured = measure(text);
  }
  // A refusal is kept as well, so the character is not classified again.
  glyphs_.emplace(c, measured);
  return measured;
}

std::optional<double> NoteBodyMeasure::height(const std::vector<GridTextLayout::Run>& runs, double width,
                                              int maxLines) {
  double total = 0;
  int lines = 0;
  // The paragraph being read: its advances and the extent of its line.
  double advance = 0;
  double top = 0;
  double bottom = 0;
  bool empty = true;
  const auto endParagraph = [&] {
    if (empty) {
      top = emptyLine_.top;
      bottom = emptyLine_.bottom;
    }
    // At width 200, advances of 193 grow to 199.79 and fit, while 194 gives 200.82 and does not.
    // The line is counted once it has passed this test.
    if (advance * (1 + kSlack) + 1 > width || ++lines > maxLines) return false;
    total += bottom - top;
    advance = top = bottom = 0;
    empty = true;
    return true;
  };
  for (const GridTextLayout::Run& run : runs) {
    if (run.iconSlot) return std::nullopt;
    const char* at = run.text.c_str();
    const char* end = at + run.text.size();
    if (!g_utf8_validate(at, static_cast<gssize>(run.text.size()), nullptr)) return std::nullopt;
    for (; at < end; at = g_utf8_next_char(at)) {
      const gunichar c = g_utf8_get_char(at);
      if (c == '\n') {
        if (!endParagraph()) return std::nullopt;
        continue;
      }
      const std::optional<Glyph> g = glyph(c);
      if (!g) return std::nullopt;
      advance += g->advance;
      top = empty ? g->top : std::min(top, g->top);
      bottom = empty ? g->bottom : std::max(bottom, g->bottom);
      empty = false;
    }
  }
  // The last paragraph has no line break to close it. No text at all therefore counts as one empty
  // line.
  if (!endParagraph()) return std::nullopt;
  return total;
}

}  // namespace moravin
