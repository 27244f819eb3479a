// Small text edits shared by parsers and formatters across the application: replacing
// or removing every occurrence of a text, trimming white space, repairing UTF-8. Header
// only (the UTF-8 repair uses GLib, which every application library links already), so
// that any library can use it without linking another. Pure; any thread.
#pragma once

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace moravin {

class StringUtil final {
 public:
  StringUtil() = delete;

  // Whether an optional text is absent or empty, and its opposite.
  [[nodiscard]] static bool isEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }
  [[nodiscard]] static bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

  // Replaces every occurrence of `from`, left to right; replaced text is not searched
  // again. An empty `from` changes nothing. One pass into a new text: replacing in place
  // moved the rest of the text once per occurrence (seconds for the line ends of a text
  // of 40,000 lines).
  static void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    std::size_t pos = text.find(from);
    if (pos == std::string::npos) return;
    std::string out;
    out.reserve(text.size() + (to.size() > from.size() ? text.size() / 8 : 0));
    std::size_t done = 0;
    for (; pos != std::string::npos; pos = text.find(from, done)) {
      out.append(text, done, pos - done);
      out.append(to);
      done = pos + from.size();
    }
    out.append(text, done, std::string::npos);
    text = std::move(out);
  }

  // Removes every `pattern`, also those that earlier removals bring together. An empty
  // pattern changes nothing. One pass: the kept text grows at its end, where each
  // occurrence shows complete first (erasing in place moved the rest of the text once per
  // occurrence).
  static void removeEvery(std::string& text, std::string_view pattern) {
    if (pattern.empty() || text.find(pattern) == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
      out += c;
      if (c == pattern.back() && std::string_view(out).ends_with(pattern)) out.resize(out.size() - pattern.size());
    }
    text = std::move(out);
  }

  // The text without leading and trailing white space (std::isspace).
  [[nodiscard]] static std::string_view trim(std::string_view s) {
    const auto notSpace = [](char c) { return !std::isspace(static_cast<unsigned char>(c)); };
    const auto begin = std::find_if(s.begin(), s.end(), notSpace);
    const auto end = std::find_if(s.rbegin(), s.rend(), notSpace).base();
    return begin < end ? std::string_view(&*begin, static_cast<std::size_t>(end - begin)) : std::string_view();
  }

  // NUL bytes count as invalid, as in GLib.
  [[nodiscard]] static bool isValidUtf8(std::string_view s) {
    return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr);
  }
  // The text with every byte sequence that is not UTF-8 (and every NUL) replaced by U+FFFD;
  // the rest unchanged.
  [[nodiscard]] static std::string validUtf8(std::string_view s) {
    if (isValidUtf8(s)) return std::string(s);
    gchar* valid = g_utf8_make_valid(s.data(), static_cast<gssize>(s.size()));
    std::string out(valid);
    g_free(valid);
    return out;
  }
};

}  // namespace moravin
