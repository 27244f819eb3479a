#include "modules/search/controllers/search_text.h"

#include <glib.h>

#include <algorithm>

#include "components/picker/model/color_utils.h"
#include "utils/color.h"
#include "utils/markdown/mark_down.h"

namespace moravin {

namespace {

constexpr gunichar kInvalid = static_cast<gunichar>(-1);
constexpr gunichar kPartial = static_cast<gunichar>(-2);

// The character at `pos` and its length in bytes; a byte that does not start a valid
// character counts as one character of its own (and is reported as kInvalid).
std::pair<gunichar, std::size_t> charAt(std::string_view text, std::size_t pos) {
  const auto c = static_cast<unsigned char>(text[pos]);
  if (c < 0x80) return {c, 1};
  const gunichar ch = g_utf8_get_char_validated(text.data() + pos, static_cast<gssize>(text.size() - pos));
  if (ch == kInvalid || ch == kPartial) return {kInvalid, 1};
  return {ch, static_cast<std::size_t>(g_utf8_next_char(text.data() + pos) - (text.data() + pos))};
}

// Appends the lower-cased character at `pos`; returns its length in `text`.
std::size_t foldChar(std::string_view text, std::size_t pos, std::string& out) {
  const auto c = static_cast<unsigned char>(text[pos]);
  if (c < 0x80) {
    out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
    return 1;
  }
  const auto [ch, length] = charAt(text, pos);
  if (ch == kInvalid) {
    out.push_back(static_cast<char>(c));
    return 1;
  }
  char buffer[6];
  const int n = g_unichar_to_utf8(g_unichar_tolower(ch), buffer);
  out.append(buffer, static_cast<std::size_t>(n));
  return length;
}

bool isSpace(gunichar ch) { return ch != kInvalid && g_unichar_isspace(ch); }

}  // namespace

std::string SearchText::lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) pos += foldChar(text, pos, out);
  return out;
}

std::string_view SearchText::trim(std::string_view text) {
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto [ch, length] = charAt(text, pos);
    if (!isSpace(ch)) {
      begin = std::min(begin, pos);
      end = pos + length;
    }
    pos += length;
  }
  return begin >= end ? std::string_view{} : text.substr(begin, end - begin);
}

std::vector<SearchText::Range> SearchText::occurrences(std::string_view text, std::string_view loweredKey) {
  std::vector<Range> found;
  if (loweredKey.empty() || text.empty()) return found;
  // The folded text with, for each folded character, where it starts in both texts: a
  // folded character may be longer or shorter than the original one.
  std::string folded;
  folded.reserve(text.size());
  std::vector<std::pair<std::size_t, std::size_t>> starts;  // (folded offset, text offset)
  for (std::size_t pos = 0; pos < text.size();) {
    starts.emplace_back(folded.size(), pos);
    pos += foldChar(text, pos, folded);
  }
  const auto original = [&](std::size_t foldedOffset) {
    const auto it = std::lower_bound(starts.begin(), starts.end(), std::make_pair(foldedOffset, std::size_t{0}));
    return it == starts.end() ? text.size() : it->second;
  };
  // UTF-8 is self-synchronising: a valid key found in valid text starts and ends on
  // character boundaries of the folded text.
  for (std::size_t at = folded.find(loweredKey); at != std::string::npos;
       at = folded.find(loweredKey, at + loweredKey.size())) {
    found.push_back({original(at), original(at + loweredKey.size())});
  }
  return found;
}

std::uint32_t SearchText::markTextColor(std::uint32_t lineColor) {
  return readableOn(Color(lineColor), Color(kMarkBackground)).value();
}

TextSpan SearchText::buildTextSpans(std::string_view text, const TextSpanStyle& style, std::string_view query) {
  std::string valid;
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    gchar* made = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    valid = made;
    g_free(made);
    text = valid;
  }
  TextSpan root = MarkDown::buildTextSpan(text, style);
  const std::string key = lower(trim(query));
  if (key.empty()) return root;
  for (TextSpan& line : root.children) {
    const bool lineBreak = !line.text.empty() && line.text.back() == '\n';
    const std::string_view body = std::string_view(line.text).substr(0, line.text.size() - (lineBreak ? 1 : 0));
    const std::vector<Range> ranges = occurrences(body, key);
    if (ranges.empty()) continue;
    TextSpanStyle marked = line.style;
    marked.background = kMarkBackground;
    if (const auto lineColor = line.style.color ? line.style.color : style.color) {
      marked.color = markTextColor(*lineColor);
    }
    std::vector<TextSpan> parts;
    std::size_t at = 0;
    for (const Range& r : ranges) {
      if (r.begin > at) parts.push_back({.text = std::string(body.substr(at, r.begin - at)), .style = line.style});
      parts.push_back({.text = std::string(body.substr(r.begin, r.end - r.begin)), .style = marked});
      at = r.end;
    }
    std::string rest(body.substr(at));
    if (lineBreak) rest += '\n';
    if (!rest.empty()) parts.push_back({.text = std::move(rest), .style = line.style});
    line.text.clear();
    line.children = std::move(parts);
  }
  return root;
}

}  // namespace moravin
