// Base64 and MD5 conversions for cookies, the request token and request digests.
// Stateless; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace moravin {

class EncryptUtil final {
 public:
  EncryptUtil() = delete;

  // Standard alphabet with "=" padding, over the text's bytes (UTF-8 as given).
  [[nodiscard]] static std::string encodeBase64(std::string_view text);

  // Decodes standard Base64 (length a multiple of four, padding only at the end)
  // and turns every decoded byte into the character with that code (0..255),
  // returned as UTF-8: bytes are not read as UTF-8, so only ASCII survives an
  // encode/decode round trip unchanged. Nothing when the text is not Base64.
  [[nodiscard]] static std::optional<std::string> decodeBase64(std::string_view text);

  // MD5 of the text's bytes as 32 lower-case hexadecimal digits.
  [[nodiscard]] static std::string encodeMd5(std::string_view text);
};

}  // namespace moravin
