// How deeply JSON text nests, counted over its characters without parsing: outside text
// (a reply, a socket frame, a request to the service) is checked with it before it is
// parsed, since writing a parsed value out again recurses once per level. Header-only
// and free of the rest of app/, so the service program counts with it too. Any thread.
#pragma once

#include <algorithm>
#include <string_view>

namespace moravin {

// The deepest nesting of brackets outside strings in `text`, stopping early once past
// `limit` (then some value above it). Not a validity check: malformed text counts too.
[[nodiscard]] inline int jsonNestingDepth(std::string_view text, int limit) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;  // the escaped character, a quote included
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) return deepest;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace moravin
