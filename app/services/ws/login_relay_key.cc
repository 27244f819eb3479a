/*
 * Draws the random part first, then reads the clock and the device id and joins the three with
 * underscores. A failed draw ends the work with an empty key, so a key without its random part is
 * not made.
 */
#include "services/ws/login_relay_key.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <chrono>

#include "utils/device_util/device_util.h"
#include "utils/logger.h"

namespace moravin {

std::string LoginRelayKey::make(const std::string& deviceId, std::int64_t millis, const std::string& randomHex) {
  return deviceId + "_" + std::to_string(millis) + "_" + randomHex;
}

std::string LoginRelayKey::randomHex128() {
  std::array<unsigned char, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom() may give fewer bytes than asked, so each pass fills only the rest.
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      Logger::error("ws", "no random bytes for the sign-in relay key");
      return {};
    }
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const unsigned char b : bytes) {
    // High half first: the byte 0x3A becomes "3a".
    out += kHex[b >> 4];
    out += kHex[b & 0x0F];
  }
  return out;
}

std::string LoginRelayKey::make() {
  const std::string random = randomHex128();
  if (random.empty()) return {};
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  return make(DeviceUtil::getDeviceId(), millis, random);
}

}  // namespace moravin
