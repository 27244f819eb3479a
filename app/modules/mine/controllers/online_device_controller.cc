/*
 * Fetches the account's devices and signs one off, both with the sync cookie as a header. `status`
 * tells the page how the fetch stands: loading before the request, then success or error, unless
 * the page closed in the meantime. Signing a device off leaves the stored list alone and closes
 * the page.
 */
#include "modules/mine/controllers/online_device_controller.h"

#include "net/url_global.h"
#include "res/language/language_service.h"
#include "services/auth/auth_service.h"
#include "utils/toast_util.h"

namespace moravin {

namespace {

Headers syncCookieHeader() {
  Headers headers;
  const AuthService* auth = AuthService::maybe();
  // Without the account service the header entry is added with no value.
  headers.emplace_back("cookie", auth != nullptr ? auth->syncCookie() : std::nullopt);
  return headers;
}

}  // namespace

void OnlineDeviceController::getOnlineDevices() {
  Call call;
  call.url = UrlGlobal::getApiUserHost() + "api/user/online";
  call.headers = syncCookieHeader();
  call.overlay = false;
  // The user is told when the list could not be had, not only shown an empty one.
  call.errorTag = "getOnlineDevices";
  call.logName = "getOnlineDevices";
  // Set before send(), so an outcome cannot be overwritten by loading.
  status = ApiCallStatus::loading;
  send(
      std::move(call),
      [this](const std::optional<Json>& payload, bool open) {
        if (!open) return;
        if (payload) {
          std::vector<OnlineDevice> list = OnlineDevice::fromJsonList(*payload);
          // An empty result keeps the earlier devices and still ends as success; the list is in
          // place before `status` changes.
          if (!list.empty()) devices_ = std::move(list);
        }
        status = ApiCallStatus::success;
      },
      [this](bool open) {
        if (open) status = ApiCallStatus::error;
      });
}

void OnlineDeviceController::offlineDevice(const OnlineDevice& device) {
  Call call;
  // The two segments come from the server; encoded, they cannot change the path.
  call.url = UrlGlobal::getApiUserHost() + "api/user/offline/" + UrlGlobal::encodeComponent(device.serverip) + "/" +
             UrlGlobal::encodeComponent(device.uuid);
  call.headers = syncCookieHeader();
  call.errorTag = "offlineDevice";
  call.logName = "offlineDevice";
  send(std::move(call), [this](const std::optional<Json>&, bool open) {
    ToastUtil::success(LanguageService::tr("offlineSuccess"));
    if (open) closePage();
  });
}

}  // namespace moravin
