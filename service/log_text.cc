#include "service/log_text.h"

#include <glib.h>

#include <cstdio>

namespace moravin::service {
namespace {

void escape(std::string& out, unsigned char byte) {
  char hex[5];
  std::snprintf(hex, sizeof hex, "\\x%02x", byte);
  out += hex;
}

}  // namespace

std::string logText(std::string_view text) {
  const bool cut = text.size() > kMaxLogTextBytes;
  if (cut) text = text.substr(0, kMaxLogTextBytes);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7f || byte == '\\') {
        escape(out, byte);
      } else {
        out += static_cast<char>(byte);
      }
      ++i;
      continue;
    }
    // One UTF-8 sequence whole, or its first byte escaped.
    const char* start = text.data() + i;
    const gunichar c = g_utf8_get_char_validated(start, static_cast<gssize>(text.size() - i));
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || (c >= 0x80 && c <= 0x9f)) {
      escape(out, byte);
      ++i;
      continue;
    }
    const std::size_t length = static_cast<std::size_t>(g_utf8_next_char(start) - start);
    out.append(start, length);
    i += length;
  }
  if (cut) out += "...";
  return out;
}

}  // namespace moravin::service
