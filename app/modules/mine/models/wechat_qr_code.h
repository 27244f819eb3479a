// Where the WeChat reminder page fetches its QR code: an address on the account host that
// carries the day number since the epoch (so the cached picture changes at midnight UTC),
// asked for with the current account's cookie. Pure but for the account it reads; UI thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace moravin {

class WechatQrCode final {
 public:
  WechatQrCode() = delete;
  static constexpr std::int64_t kDayMillis = 86'400'000;

  // The address for the instant `millisSinceEpoch`.
  [[nodiscard]] static std::string url(std::int64_t millisSinceEpoch);
  // {"cookie": the current account's cookie, "" without one}.
  [[nodiscard]] static std::map<std::string, std::string> headers();
};

}  // namespace moravin
