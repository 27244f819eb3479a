// Turns the whole text of a rich field into displayed pieces: every stretch of line markup
// becomes hidden pieces, every line's visible text a run struck through and faded when the
// line is completed, in the line's colour otherwise. buildOutside gives the body as plain
// visible text (delay dates not appended). Holds nothing between calls. No GTK.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "components/richtext/special_text_ext.h"

namespace moravin {

class ZQSpecialTextSpanBuilder final {
 public:
  // The pieces of `text`, in order; an empty text gives none. Joined, the pieces' displayed
  // and hidden texts give `text` back.
  [[nodiscard]] std::vector<SpanPiece> build(std::string_view text, const TextSpanStyle& base) const;
  // A CommandText when `flag` ends with "[" (starting at `index`), a FontText when it ends
  // with "<font" (starting at `index` - 4), else none.
  [[nodiscard]] static std::unique_ptr<SpecialTextExt> createSpecialText(std::string_view flag,
                                                                         const TextSpanStyle& base, int index);
  [[nodiscard]] static TextSpan buildOutside(std::string_view text, const TextSpanStyle& style);
};

}  // namespace moravin
