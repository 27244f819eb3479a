// Salted slow password hashes (libsodium's Argon2id string form, salt and limits inside
// the text) and the service's random secrets (session cookies, mailed codes).
#pragma once

#include <optional>
#include <string>

namespace moravin::service {

class PasswordHash final {
 public:
  // How much work a hash costs: `interactive` for stored accounts; `minimal` keeps
  // test fakes that make many accounts quick (never for a service that stores them).
  enum class Cost { interactive, minimal };

  PasswordHash() = delete;

  // Nothing when libsodium cannot start or is out of memory.
  [[nodiscard]] static std::optional<std::string> hash(const std::string& password, Cost cost);
  // Whether `password` matches `stored`; an empty or malformed stored text never matches.
  [[nodiscard]] static bool verify(const std::string& stored, const std::string& password);
  // `bytes` random bytes as lower-case hex.
  [[nodiscard]] static std::string randomHex(std::size_t bytes);
  // Six random decimal digits.
  [[nodiscard]] static std::string randomCode();
  // A fixed-size (16 bytes, raw) digest of `text`: what keys of any length are kept as.
  [[nodiscard]] static std::string digest(const std::string& text);
  // HMAC-SHA-256 of `message` under `key`, as lower-case hex.
  [[nodiscard]] static std::string hmacHex(const std::string& key, const std::string& message);
};

}  // namespace moravin::service
