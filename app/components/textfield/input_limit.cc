#include "components/textfield/input_limit.h"

#include <glib.h>

#include <algorithm>

namespace moravin {

namespace {

bool refused(InputFilter filter, gunichar c) {
  switch (filter) {
    case InputFilter::none:
      return false;
    case InputFilter::noCjkIdeographs:
      return c >= 0x4E00 && c <= 0x9FA5;
    case InputFilter::digitsOnly:
      return c < '0' || c > '9';
  }
  return false;
}

}  // namespace

std::string InputLimit::admit(std::string_view inserted, int currentLength) const {
  std::string out;
  const bool limited = maxLength > 0;
  // A text longer than the limit that the caller handed in leaves no room, never a negative one.
  int room = limited ? std::max(0, maxLength - currentLength) : 0;
  const char* p = inserted.data();
  const char* end = p + inserted.size();
  while (p < end && (!limited || room > 0)) {
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) break;  // not UTF-8: stop there
    const char* next = g_utf8_next_char(p);
    if (!refused(filter, c)) {
      out.append(p, next);
      --room;
    }
    p = next;
  }
  return out;
}

}  // namespace moravin
