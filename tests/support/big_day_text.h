// The stored text of big days, for the tests, seeders and benchmarks that open them: many
// short lines (every third one coloured), or one long line of words and CJK runs as a
// pasted article is.
#pragma once

#include <fmt/format.h>
#include <glib.h>

#include <string>

namespace moravin::test {

// `lines` stored lines, each with its id and time stamp.
inline std::string manyLinesDay(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    if (i != 0) text += '\n';
    text += i % 3 == 0 ? fmt::format("<font color=\"#FF0000\">[id:0320100{:06d}][tsp:1710900000]买牛奶 line {}</font>", i, i)
                       : fmt::format("[id:0320101{:06d}][tsp:1710900000]line {}", i, i);
  }
  return text;
}

// The text of one line of at least `chars` characters, ending in a word (a line's trailing
// space is not kept).
inline std::string longLineText(int chars) {
  static const char* kWords[] = {"planning ", "the ", "week ", "买牛奶 ", "meeting ", "notes, ", "and ", "日程 "};
  std::string text;
  for (int n = 0, count = 0; count < chars; ++n) {
    text += kWords[n % 8];
    count += static_cast<int>(g_utf8_strlen(kWords[n % 8], -1));
  }
  text.pop_back();
  return text;
}

// A day of that one line, with its id and time stamp.
inline std::string longLineDay(int chars) { return "[id:0320100000001][tsp:1710900000]" + longLineText(chars); }

}  // namespace moravin::test
