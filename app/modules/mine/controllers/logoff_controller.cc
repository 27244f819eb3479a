/*
 * Starts the proof of ownership that comes before an account is deleted, choosing the way by the
 * account's login type. The WeChat way is split in two: logoffWechat() hands a request to the
 * client, and the answer comes back later through the handler set in onInit(), which passes its
 * code on to the server. Google and Apple use callbacks bound to the controller's lifetime and
 * share one failure exit. The flag `started_` is set by each of these three and is what lets a
 * WeChat answer through.
 */
#include "modules/mine/controllers/logoff_controller.h"

#include "res/language/language_service.h"
#include "services/auth/auth_service.h"
#include "utils/apple_sign_in.h"
#include "utils/firebase_util.h"
#include "utils/log_topic.h"
#include "utils/logger.h"
#include "utils/toast_util.h"

namespace moravin {

LogoffController::LogoffController(std::unique_ptr<WechatClient> wechat)
    : wechat_(wechat ? std::move(wechat) : std::make_unique<WechatClient>()) {}

void LogoffController::onInit() {
  wechat_->onResponse([this](const WechatResponse& response) {
    // An answer counts only if it is an authorisation, carries the state that was sent and follows
    // a start from this page; others, such as a reply to a different request, are dropped.
    if (!response.isAuth || response.state != WechatClient::kState || !started_) return;
    getLogoffAccountWechat(response.code);
  });
}

void LogoffController::onClose() {
  // The handler holds a bare `this`, so it is removed before the base class closes.
  wechat_->onResponse(nullptr);
  AccountDeletionController::onClose();
}

void LogoffController::logoff() {
  const AuthService* auth = AuthService::maybe();
  if (auth == nullptr || !auth->currentAccount()) return;
  // 1 is e-mail, 2 WeChat, 3 Google and 4 Apple; another value does nothing.
  switch (auth->currentAccount()->loginType) {
    case 1:
      if (openEmailPage_) openEmailPage_();
      break;
    case 2: logoffWechat(); break;
    case 3: logoffGoogle(); break;
    case 4: logoffApple(); break;
    default: break;
  }
}

void LogoffController::logoffWechat() {
  started_ = true;
  if (!wechat_->isWeChatInstalled()) {
    ToastUtil::waring(LanguageService::tr("wxNotInstalled"));
    return;
  }
  const bool handedOver = wechat_->sendAuth(WechatClient::kScope, WechatClient::kState, false);
  Logger::info(log_topic::kAccount, "authBy: {}", handedOver);
}

void LogoffController::getLogoffAccountWechat(const std::string& code) {
  sendOwnership("api/users/account/delete/wechat", Json{{"code", code}, {"lang", LanguageService::getInstance().getZQLanguageCode()}},
                "getLogoffAccountWechat");
}

void LogoffController::notAvailable(const char* what, const std::string& error) {
  Logger::info(log_topic::kAccount, "{} Auth error !{}", what, error);
  // Takes down the overlay that both callers put up before asking.
  dismissLoading();
  // Said, not a silent flash: this desktop cannot prove such an account's ownership.
  ToastUtil::waring(LanguageService::tr("notAvailableHere"));
}

void LogoffController::logoffGoogle() {
  started_ = true;
  showLoading();
  FireBaseUtil::currentUser([](const std::string&) {},
                            lifetime().wrap<const std::string&>(
                                [this](const std::string& error) { notAvailable("signInWithGoogle", error); }));
}

void LogoffController::logoffApple() {
  started_ = true;
  showLoading();
  AppleSignIn::getAppleIDCredential(
      lifetime().wrap<const AppleCredential&>([this](const AppleCredential& credential) {
        dismissLoading();
        getLogoffAccountApple(credential.userIdentifier, credential.identityToken, credential.authorizationCode);
      }),
      lifetime().wrap<const std::string&>([this](const std::string& error) { notAvailable("SignInWithApple", error); }));
}

void LogoffController::getLogoffAccountApple(const std::string& userIdentifier, const std::string& identityToken,
                                             const std::string& authorizationCode) {
  // One empty value is enough to stop: an identifier and a token without a code send nothing.
  if (userIdentifier.empty() || identityToken.empty() || authorizationCode.empty()) {
    Logger::info(log_topic::kAccount, "getLogoffAccountApple: a credential value is empty, nothing sent");
    return;
  }
  sendOwnership("api/users/account/delete/apple",
                Json{{"userid", userIdentifier},
                     {"apple_token", identityToken},
                     {"code", authorizationCode},
                     {"lang", LanguageService::getInstance().getZQLanguageCode()}},
                "getLogoffAccountApple");
}

}  // namespace moravin
