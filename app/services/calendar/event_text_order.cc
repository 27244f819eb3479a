#include "services/calendar/event_text_order.h"

#include <algorithm>

#include "storage/hive_db/hive_key.h"

namespace moravin {

EventTextOrder::Key EventTextOrder::keyOf(const std::string& text) {
  Key key;
  key.text = &text;
  key.astral = std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xF0; });
  for (std::size_t i = 0; i < 8; ++i) {
    key.prefix = (key.prefix << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0U);
  }
  return key;
}

// Between texts of the basic plane the UTF-16 order is the byte order of their UTF-8 (a
// plain memcmp); only a character beyond U+FFFF, a surrogate pair in UTF-16, can order
// differently. Unequal prefixes order two such texts as their bytes do.
bool EventTextOrder::before(const Key& a, const Key& b) {
  if (!a.astral && !b.astral) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return *a.text < *b.text;
  }
  return compareUtf16(*a.text, *b.text) < 0;
}

}  // namespace moravin
