/*
 * Builds the QR picture's address and the cookie header it is requested with.
 */
#include "modules/mine/models/wechat_qr_code.h"

#include "net/url_global.h"
#include "services/auth/auth_service.h"

namespace moravin {

std::string WechatQrCode::url(std::int64_t millisSinceEpoch) {
  // The division drops the time of day: 172'800'000 and 259'199'999 both give day 2.
  return UrlGlobal::getApiAccountHost() + "api/wechat/gongzhonghao/app/qrcode?ts=" +
         std::to_string(millisSinceEpoch / kDayMillis);
}

std::map<std::string, std::string> WechatQrCode::headers() {
  std::string cookie;
  if (const AuthService* auth = AuthService::maybe(); auth != nullptr && auth->currentAccount()) {
    cookie = auth->currentAccount()->cookie;
  }
  return {{"cookie", cookie}};
}

}  // namespace moravin
