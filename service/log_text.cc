/*
 * Cuts first and escapes after, so the limit counts input bytes: 512 line breaks come out as 2,048
 * characters.
 */
#include "service/log_text.h"

#include <cstdio>

namespace moravin::service {

std::string logText(std::string_view text) {
  const bool cut = text.size() > kMaxLogTextBytes;
  if (cut) text = text.substr(0, kMaxLogTextBytes);
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f || byte == '\\') {
      // Backslash, x, two digits and the terminating null: a line break becomes \x0a.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  if (cut) out += "...";
  return out;
}

}  // namespace moravin::service
