#include "utils/regex_util.h"

#include <cstddef>

namespace moravin {
namespace {

// A word character: ASCII letter, digit or underscore only.
constexpr bool isWord(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Consumes word characters from `i`; returns false when there is none.
bool word(std::string_view s, std::size_t& i) {
  const std::size_t start = i;
  while (i < s.size() && isWord(s[i])) ++i;
  return i > start;
}

}  // namespace

// One left-to-right pass. The pattern's groups all start with a separator that cannot be
// a word character, so the greedy reading is the only reading and nothing backtracks:
//   local  = word ([-+.] word)*
//   domain = word ([-.] word)* with at least one '.' separator
bool RegexUtil::matches(std::string_view text) {
  std::size_t i = 0;
  if (!word(text, i)) return false;
  while (i < text.size() && text[i] != '@') {
    const char sep = text[i];
    if (sep != '-' && sep != '+' && sep != '.') return false;
    ++i;
    if (!word(text, i)) return false;
  }
  if (i >= text.size()) return false;  // no '@'
  ++i;
  if (!word(text, i)) return false;
  bool dot = false;
  while (i < text.size()) {
    const char sep = text[i];
    if (sep != '-' && sep != '.') return false;
    dot = dot || sep == '.';
    ++i;
    if (!word(text, i)) return false;
  }
  return dot;
}

}  // namespace moravin
