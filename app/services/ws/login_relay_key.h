// The client key of a browser sign-in relay: the device id, "_", the time in
// milliseconds, "_" and 128 random bits in hexadecimal, so that no one who knows the
// device id and the time can guess the key and take over the sign-in. Stateless.
#pragma once

#include <cstdint>
#include <string>

namespace moravin {

class LoginRelayKey final {
 public:
  LoginRelayKey() = delete;

  // A fresh key for now; nothing when the system gives no random bytes.
  [[nodiscard]] static std::string make();
  // The same from given parts (tests).
  [[nodiscard]] static std::string make(const std::string& deviceId, std::int64_t millis, const std::string& randomHex);
  // 32 lower-case hex digits from getrandom(); empty when that fails.
  [[nodiscard]] static std::string randomHex128();
};

}  // namespace moravin
