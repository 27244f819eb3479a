#include "utils/wire_text/wire_text.h"

#include <glib.h>

#include "utils/string_util.h"

namespace moravin {
namespace {

// UTF-8 validity where U+0000 counts as the valid character it is (GLib's check of a
// length-bounded text refuses any NUL byte).
bool validUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t nul = text.find('\0');
    const std::string_view piece = text.substr(0, nul);
    if (!g_utf8_validate_len(piece.data(), piece.size(), nullptr)) return false;
    if (nul == std::string_view::npos) break;
    text.remove_prefix(nul + 1);
  }
  return true;
}

bool kept(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  static constexpr std::string_view kKept = "!#$&'()*+,-./:;=?@_~";
  return kKept.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

WireText::Result WireText::encode(std::string_view text) {
  std::string lines(text);
  StringUtil::replaceAll(lines, "\r\n", "\n");
  StringUtil::replaceAll(lines, "\n", "\r\n");

  Result out;
  if (validUtf8(lines)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.text.reserve(lines.size() * 3);
    for (const char ch : lines) {
      const auto c = static_cast<unsigned char>(ch);
      if (kept(c)) {
        out.text.push_back(ch);
      } else {
        out.text.push_back('%');
        out.text.push_back(kHex[c >> 4]);
        out.text.push_back(kHex[c & 0x0F]);
      }
    }
  } else {
    out.error = "the text is not valid UTF-8";
    out.text = std::move(lines);
  }
  StringUtil::replaceAll(out.text, "+", "%2B");
  return out;
}

WireText::Result WireText::decode(std::string_view text) {
  Result out;
  out.text.reserve(text.size());
  for (std::size_t i = 0; i < text.size() && out.error == nullptr; ++i) {
    const char ch = text[i];
    if (ch == '+') {
      out.text.push_back(' ');
    } else if (ch == '%') {
      const int high = i + 1 < text.size() ? g_ascii_xdigit_value(text[i + 1]) : -1;
      const int low = i + 2 < text.size() ? g_ascii_xdigit_value(text[i + 2]) : -1;
      if (high < 0 || low < 0) {
        out.error = "a broken percent escape";
      } else {
        out.text.push_back(static_cast<char>(high * 16 + low));
        i += 2;
      }
    } else {
      out.text.push_back(ch);
    }
  }
  if (out.error != nullptr) {
    out.text.assign(text);
  } else if (!StringUtil::isValidUtf8(out.text)) {
    // Another writer's bad bytes or NULs: each becomes U+FFFD where it stood, so the rest
    // of the text, its line breaks included, reads as it was written; keeping the escaped
    // form would turn a whole day into one line of escapes, and a NUL would cut the text
    // at the first edit.
    out.text = StringUtil::validUtf8(out.text);
    out.replaced = true;
  }
  StringUtil::replaceAll(out.text, "\r\n", "\n");
  return out;
}

}  // namespace moravin
