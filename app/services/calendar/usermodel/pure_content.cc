/*
 * Turns stored content into bare text by passing it through MarkDown. PureContent::of cuts the
 * content at its breaks, parses each line on its own and joins the results; the item and event
 * methods pass their content to it. EventTable::lineText instead parses the whole content as one
 * line and keeps the result until the content changes.
 */
#include "services/calendar/usermodel/pure_content.h"

#include <string>
#include <string_view>
#include <utility>

#include "services/calendar/usermodel/event_table.h"
#include "services/calendar/usermodel/item_table.h"
#include "utils/markdown/mark_down.h"

namespace moravin {

namespace {

// Length of the line break at `pos` ("\n", "\r", U+2028 or U+2029), 0 for none. Each counts
// on its own, so "\r\n" holds an empty line between its two characters.
size_t breakAt(std::string_view text, size_t pos) {
  if (text[pos] == '\n' || text[pos] == '\r') return 1;
  // The UTF-8 forms are E2 80 A8 and E2 80 A9; the length test comes first so that the two bytes
  // after pos exist.
  if (pos + 2 < text.size() && static_cast<unsigned char>(text[pos]) == 0xE2 &&
      static_cast<unsigned char>(text[pos + 1]) == 0x80 &&
      (static_cast<unsigned char>(text[pos + 2]) == 0xA8 || static_cast<unsigned char>(text[pos + 2]) == 0xA9)) {
    return 3;
  }
  return 0;
}

}  // namespace

std::string PureContent::of(const std::optional<std::string>& content) {
  if (!content || content->empty()) return "";
  const std::string_view text = *content;
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  bool firstLine = true;
  auto takeLine = [&](std::string_view line) {
    MarkDown md;
    md.parse(line);
    // A flag and not out.empty(), because the first line may have no text: "\na" must stay "\na".
    if (!firstLine) out.push_back('\n');
    out += md.text;
    firstLine = false;
  };
  for (size_t pos = 0; pos < text.size();) {
    const size_t width = breakAt(text, pos);
    if (width == 0) {
      // Single-byte steps cannot match inside a character, since no break starts with a UTF-8
      // continuation byte.
      ++pos;
      continue;
    }
    takeLine(text.substr(start, pos - start));
    pos += width;
    start = pos;
  }
  takeLine(text.substr(start));
  return out;
}

std::string ItemTable::pureContent() const { return PureContent::of(it_content); }

std::string EventTable::pureContent() const { return PureContent::of(ev_content); }

const std::string& EventTable::lineText() const {
  const std::string_view content = ev_content ? std::string_view(*ev_content) : std::string_view();
  // Absent and empty content share the key "". The returned reference is to the cache, so a call
  // after ev_content changed also changes the text an earlier caller still refers to.
  if (!lineTextSource_ || *lineTextSource_ != content) {
    MarkDown line;
    line.parse(content);
    lineTextCache_ = std::move(line.text);
    lineTextSource_.emplace(content);
  }
  return lineTextCache_;
}

}  // namespace moravin
