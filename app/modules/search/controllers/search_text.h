// How search compares and marks text: one Unicode-aware lower-casing for the query and for
// the records, and the rich text of a result card with every occurrence of the query
// marked. Matching and marking use the same folding, so what is found is what is marked.
// Pure functions; no GTK.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "utils/markdown/text_span.h"

namespace moravin {

class SearchText final {
 public:
  SearchText() = delete;

  // The background of a marked occurrence (opaque yellow, ARGB).
  static constexpr std::uint32_t kMarkBackground = 0xFFFFFF00;

  struct Range {
    std::size_t begin = 0;  // byte offsets into the text searched
    std::size_t end = 0;
    friend bool operator==(const Range&, const Range&) = default;
  };

  // Every character lower-cased on its own (simple case mapping, so a character stays one
  // character: "Ä" becomes "ä", Chinese and Korean stay as they are). Bytes that are not
  // UTF-8 are kept as they stand.
  [[nodiscard]] static std::string lower(std::string_view text);
  // The text without Unicode white space at either end (a full-width blank too).
  [[nodiscard]] static std::string_view trim(std::string_view text);
  // Where `loweredKey` occurs in `text` compared after lower(), left to right, each search
  // going on after the end of the previous occurrence; byte ranges of `text` itself. An
  // empty key occurs nowhere.
  [[nodiscard]] static std::vector<Range> occurrences(std::string_view text, std::string_view loweredKey);

  // The card text of a stored body: one child per line, each trimmed and without its
  // markup, styled as the line is (a completed line struck through), followed by "\n"
  // except the last; inside a line every occurrence of `query` (folded as above) is a
  // child of its own with the mark background, its text in the line's colour unless that
  // is too faint on the mark (then dark). Text that is not UTF-8 is made valid first.
  // The colour of marked text whose line shows in `lineColor` (ARGB, alpha composited over
  // the mark): the line's own when it reads on yellow (contrast at least 3:1), else dark.
  [[nodiscard]] static std::uint32_t markTextColor(std::uint32_t lineColor);
  [[nodiscard]] static TextSpan buildTextSpans(std::string_view text, const TextSpanStyle& style,
                                               std::string_view query);
};

}  // namespace moravin
