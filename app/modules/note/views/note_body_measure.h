// Sizes a note card's body without shaping it, when every line of it surely fits the card's
// width on one line: the body is then as high as its lines, and each line as high as the
// fonts of its characters make it. Shaping a thousand bodies is most of what opening a long
// notes tab costs, and most note lines are short.
//
// Each character is measured once per text style (its advance, and the top and bottom of
// its line about the baseline) with the same layout code that draws the body. A line
// counts as fitting when the sum of its advances, with room to spare for kerning, is within
// the width; only scripts whose shaping does not widen text are summed this way. Anything
// else — a line that may wrap, tabs, combining marks, joiners, other scripts, more lines
// than shown — gives no answer, and the caller lays the body out for real. UI thread.
#pragma once

#include <glib.h>

#include <optional>
#include <unordered_map>
#include <vector>

#include "modules/home/views/zidevivira/grid_text_layout.h"
#include "res/theme/text_style.h"

namespace moravin {

class NoteBodyMeasure final {
 public:
  // The measure of one text style (colours aside), kept for the program's life.
  [[nodiscard]] static NoteBodyMeasure& of(const TextStyle& style);

  explicit NoteBodyMeasure(const TextStyle& style);

  // The height GridTextLayout gives `runs` at `width` with at most `maxLines` lines, when
  // every paragraph surely takes one line and there are at most `maxLines` of them; else none.
  [[nodiscard]] std::optional<double> height(const std::vector<GridTextLayout::Run>& runs, double width,
                                             int maxLines);

 private:
  struct Glyph {
    double advance = 0;
    double top = 0;  // of its line, about the baseline (negative: above)
    double bottom = 0;
  };
  // None for a character whose width in context may exceed its own.
  [[nodiscard]] std::optional<Glyph> glyph(gunichar c);
  [[nodiscard]] Glyph measure(const char* text) const;

  TextStyle style_;
  std::unordered_map<gunichar, std::optional<Glyph>> glyphs_;
  Glyph emptyLine_;
};

}  // namespace moravin
