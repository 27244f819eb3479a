/*
 * Carries out an account deletion in two requests with the user's confirmation between them. A
 * subclass starts it through sendOwnership; the reply leaves its deletion id in logoffAccount_,
 * and only then does the page receive a callback that leads to deleteAccount. That last step reads
 * the stored id, so it depends on an ownership reply having come first. Both requests go through
 * the base class's send, which reports failures.
 */
#include "modules/mine/controllers/account_deletion_controller.h"

#include <glib.h>

#include "net/url_global.h"
#include "res/language/language_service.h"
#include "services/auth/auth_service.h"
#include "utils/device_util/device_util.h"
#include "utils/encrypt_util/encrypt_util.h"
#include "utils/log_topic.h"
#include "utils/logger.h"
#include "utils/toast_util.h"

namespace moravin {

std::string AccountDeletionController::confirmationText(const std::string& uMid, const std::string& platform,
                                                        const std::string& deviceId, const std::string& deleteid) {
  return uMid + "-" + platform + "-" + deviceId + "-" + deleteid;
}

std::string AccountDeletionController::confirmation(const std::string& uMid, const std::string& platform,
                                                    const std::string& deviceId, const std::string& deleteid) {
  return EncryptUtil::encodeMd5(confirmationText(uMid, platform, deviceId, deleteid));
}

// The body is taken by value, so the two fields added here don't show up in the caller's object.
// It has to be a JSON object or null, because indexing an array or a string by key throws.
void AccountDeletionController::sendOwnership(const std::string& path, Json body, const std::string& tag) {
  const AuthService* auth = AuthService::maybe();
  if (auth == nullptr || !auth->isSignedIn()) {
    Logger::info(log_topic::kAccount, "{}: not signed in, nothing sent", tag);
    return;
  }
  body["src"] = DeviceUtil::getPlatformLowerCase();
  body["deviceid"] = DeviceUtil::getDeviceId();
  Call call;
  call.url = UrlGlobal::getApiAccountHost() + path;
  call.type = RequestType::post;
  call.data = std::move(body);
  call.errorTag = tag;
  call.logName = tag;
  // The tag is captured by value because the reply comes after this call has returned. The raw
  // this is touched only when open is true; a late reply is just logged.
  send(std::move(call), [this, tag](const std::optional<Json>& payload, bool open) {
    if (open) {
      onOwnershipReply(tag, payload);
    } else {
      Logger::info(log_topic::kAccount, "{}: the page closed before the reply", tag);
    }
  });
}

void AccountDeletionController::onOwnershipReply(const std::string& tag, const std::optional<Json>& payload) {
  LogoffAccount reply = LogoffAccount::fromJson(payload ? *payload : Json());
  if (!reply.deleteid || reply.deleteid->empty()) {
    // Without it the deletion could only be confirmed with a digest the server never issued.
    Logger::warning(log_topic::kAccount, "{}: the reply carries no deleteid", tag);
    ToastUtil::requestError(tag, 0, "");
    return;
  }
  // Stored before the confirmation is shown: the callback may run as soon as the user answers, and
  // deleteAccount reads the id from here.
  logoffAccount_ = std::move(reply);
  if (confirm_) {
    confirm_(lifetime().wrap<>([this] { deleteAccount(); }));
  }
}

void AccountDeletionController::deleteAccount() {
  const AuthService* auth = AuthService::maybe();
  if (auth == nullptr || !auth->currentAccount() || !auth->isSignedIn()) {
    Logger::info(log_topic::kAccount, "deleteAccount: not signed in, nothing sent");
    return;
  }
  Call call;
  call.url = UrlGlobal::getApiAccountHost() + "api/users/account/delete";
  call.type = RequestType::delete_;
  // The "deleteid" field carries the digest, not the id itself. User "42" on "linux" with device
  // "abc" and id "x9" gives the MD5 of "42-linux-abc-x9".
  call.data = Json{{"deleteid", confirmation(auth->currentAccount()->uMid, DeviceUtil::getPlatformLowerCase(), DeviceUtil::getDeviceId(),
                                             logoffAccount_.deleteid.value_or(""))}};
  call.errorTag = "deleteAccount";
  call.logName = "deleteAccount";
  // Built ahead of the request so the reply needs nothing from this controller, and the sign-out
  // happens even if the page has closed. No failure handler is passed, so a refused deletion
  // leaves the user signed in.
  auto signOut = signOutToLogin();
  send(std::move(call), [signOut](const std::optional<Json>&, bool) {
    ToastUtil::success(LanguageService::tr("logoffSuccess"));
    signOut();
  });
}

}  // namespace moravin
