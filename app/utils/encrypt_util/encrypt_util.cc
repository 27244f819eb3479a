#include "utils/encrypt_util/encrypt_util.h"

#include <glib.h>

#include <cstdint>
#include <memory>

namespace moravin {
namespace {

[[nodiscard]] bool isBase64Letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// GLib's decoder skips characters outside the alphabet silently, so the shape is
// checked here first: groups of four, at most two "=" and only at the very end.
[[nodiscard]] bool isWellFormedBase64(std::string_view text) {
  if (text.size() % 4 != 0) return false;
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  for (std::size_t i = 0; i + padding < text.size(); ++i) {
    if (!isBase64Letter(text[i])) return false;
  }
  return true;
}

}  // namespace

std::string EncryptUtil::encodeBase64(std::string_view text) {
  std::unique_ptr<gchar, decltype(&g_free)> encoded(
      g_base64_encode(reinterpret_cast<const guchar*>(text.data()), text.size()), &g_free);
  return encoded ? std::string(encoded.get()) : std::string();
}

std::optional<std::string> EncryptUtil::decodeBase64(std::string_view text) {
  if (!isWellFormedBase64(text)) return std::nullopt;
  std::string input(text);  // g_base64_decode needs a terminated string
  gsize length = 0;
  std::unique_ptr<guchar, decltype(&g_free)> bytes(g_base64_decode(input.c_str(), &length), &g_free);
  std::string out;
  out.reserve(length);
  for (gsize i = 0; i < length; ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes.get()[i]);
    if (byte < 0x80) {
      out.push_back(static_cast<char>(byte));
    } else {  // code point U+0080..U+00FF as two UTF-8 bytes
      out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return out;
}

std::string EncryptUtil::encodeMd5(std::string_view text) {
  std::unique_ptr<gchar, decltype(&g_free)> digest(
      g_compute_checksum_for_data(G_CHECKSUM_MD5, reinterpret_cast<const guchar*>(text.data()),
                                  text.size()),
      &g_free);
  return digest ? std::string(digest.get()) : std::string();
}

}  // namespace moravin
