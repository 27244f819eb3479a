/*
 * Builds the rows of sign-in methods and runs binding and unbinding for them. No list of bindings
 * is kept here: rows() reads the current account each time, and the account service's signal asks
 * for a rebuild. Binding WeChat is a round trip, from bindWechat to the app, back through
 * onWechatResponse, then to the server with the code received. After a successful change the
 * account service is told to refresh its bindings, which closes the circle. Login types run from 1
 * to 4 throughout: e-mail, WeChat, Google, Apple.
 */
#include "modules/mine/controllers/account_security_controller.h"

#include <glib.h>

#include "net/url_global.h"
#include "res/language/language_service.h"
#include "services/auth/auth_service.h"
#include "services/channel/channel_util.h"
#include "utils/device_util/device_util.h"
#include "utils/firebase_util.h"
#include "utils/log_topic.h"
#include "utils/logger.h"
#include "utils/toast_util.h"

namespace moravin {

// A null client is replaced by a default one, so wechat_ is set from here on and the other methods
// use it without a check.
AccountSecurityController::AccountSecurityController(std::unique_ptr<WechatClient> wechat)
    : wechat_(wechat ? std::move(wechat) : std::make_unique<WechatClient>()) {}

void AccountSecurityController::onInit() {
  // Until the channel is known googleChannel_ stays false, which can hide the Google row under a
  // Simplified Chinese interface; the update() inside brings it in once the answer is "google".
  ChannelUtil::getChannel(lifetime().wrap<std::string>([this](std::string channel) {
    googleChannel_ = channel == "google";
    update();
  }));
  wechatInstalled_ = wechat_->isWeChatInstalled();
  // This handler holds a raw this, which is why onClose has to take it off again.
  wechat_->onResponse([this](const WechatResponse& response) { onWechatResponse(response); });
  if (AuthService* auth = AuthService::maybe()) {
    lifetime().add(auth->signalUpdate().connect([this] { update(); }));
  }
  update();
}

void AccountSecurityController::onClose() {
  // Removed before the base class marks the controller closed, so no response from the app runs
  // into a closed page.
  wechat_->onResponse(nullptr);
  AccountPageController::onClose();
}

// Returns a copy, so the result stays valid when the account's list is refreshed. If a type occurs
// twice, the first entry wins.
std::optional<UserBind> AccountSecurityController::getUserBind(int loginType) {
  const AuthService* auth = AuthService::maybe();
  if (auth == nullptr || !auth->currentAccount()) return std::nullopt;
  for (const UserBind& bind : auth->currentAccount()->bindList) {
    if (bind.type == loginType) return bind;
  }
  return std::nullopt;
}

std::string AccountSecurityController::getBindTitle(int loginType) {
  switch (loginType) {
    case 1: return LanguageService::tr("emailAccount");
    case 2: return LanguageService::tr("wechatAccount");
    case 3: return LanguageService::tr("googleAccount");
    case 4: return LanguageService::tr("appleAccount");
    default: return LanguageService::tr("unknown");
  }
}

// An existing binding is shown whatever the language, or the user could not remove it. Without
// one, only "chs" on a channel other than "google" hides the row: "chs" on "google" shows it, and
// so does any other language.
bool AccountSecurityController::isNeedGoogleBind(const std::optional<UserBind>& google) const {
  if (google) return true;
  return !(LanguageService::getInstance().getZQLanguageCode() == "chs" && !googleChannel_);
}

std::vector<AccountSecurityController::Row> AccountSecurityController::rows() const {
  std::vector<Row> rows;
  // The loop order is the display order. With only e-mail bound, WeChat not installed and a
  // language other than "chs", the result is row 1 with "unbind" and row 3 with "bind".
  for (int type = 1; type <= 4; ++type) {
    const std::optional<UserBind> bind = getUserBind(type);
    const bool shown = type == 1                 ? true
                       : type == 2              ? bind.has_value() || wechatInstalled_
                       : type == 3              ? isNeedGoogleBind(bind)
                                                : bind.has_value();
    if (!shown) continue;
    Row row;
    row.type = type;
    row.title = getBindTitle(type);
    row.value = bind ? bind->loginId : "";
    row.action = LanguageService::tr(bind ? "unbind" : "bind");
    row.bind = bind;
    rows.push_back(std::move(row));
  }
  return rows;
}

void AccountSecurityController::bindWechat() {
  // Set before the hand-over so the response is recognised whenever it arrives. Nothing resets it,
  // so it holds for the rest of this controller's life.
  bindStarted_ = true;
  if (!wechat_->isWeChatInstalled()) {
    ToastUtil::waring(LanguageService::tr("wxNotInstalled"));
    return;
  }
  // The result only says whether the request was handed to the app, so it is just logged; the
  // outcome itself arrives through onWechatResponse.
  const bool handedOver = wechat_->sendAuth(WechatClient::kScope, WechatClient::kState, false);
  Logger::info(log_topic::kAccount, "authBy: {}", handedOver);
}

void AccountSecurityController::onWechatResponse(const WechatResponse& response) {
  // Lets through only an authorisation reply that carries this client's state, and only after a
  // binding was started here; other messages from the app are ignored.
  if (!response.isAuth || response.state != WechatClient::kState || !bindStarted_) return;
  bindWechatAfterResponse(response.code);
}

void AccountSecurityController::bindWechatAfterResponse(const std::string& code) {
  if (code.empty()) {
    Logger::info(log_topic::kAccount, "bindWechatAfterResponse: no code, nothing sent");
    return;
  }
  Call call;
  call.url = UrlGlobal::getApiAccountHost() + "api/users/bind/app/wechat";
  call.type = RequestType::post;
  call.data = Json{{"code", code}, {"src", DeviceUtil::getPlatformLowerCase()}, {"lang", LanguageService::getInstance().getZQLanguageCode()}};
  call.errorTag = "bindWechatAfterResponse";
  call.logName = "bindWechatAfterResponse";
  // Captures nothing, so the toast and the refresh also happen when the page has closed meanwhile.
  send(std::move(call), [](const std::optional<Json>&, bool) {
    ToastUtil::success(LanguageService::tr("bindSuccess"));
    if (AuthService* auth = AuthService::maybe()) auth->updateUserBindInfo();
  });
}

void AccountSecurityController::bindGoogle() {
  // This path doesn't go through send, so the overlay is raised by hand and the error callback has
  // to take it down.
  showLoading();
  FireBaseUtil::currentUser([](const std::string&) {},
                            lifetime().wrap<const std::string&>([this](const std::string& error) {
                              Logger::info(log_topic::kAccount, "signInWithGoogle Auth error !{}", error);
                              dismissLoading();
                              // Said, not a silent flash: this desktop cannot bind Google.
                              ToastUtil::waring(LanguageService::tr("notAvailableHere"));
                            }));
}

void AccountSecurityController::unbind(const UserBind& bind) {
  static constexpr const char* kTags[] = {"unbindEmail", "unbindWechat", "unbindGoogle", "unbindApple"};
  // The range check guards the table lookup below: type 3 reads index 2, "unbindGoogle", while 0
  // or 5 would read outside the four entries.
  if (bind.type < 1 || bind.type > 4) return;
  // Google bindings live on the account host's first variant.
  const std::string host = bind.type == 3 ? UrlGlobal::getApiAccountHostHK() : UrlGlobal::getApiAccountHost();
  Call call;
  // The path ends with the binding's own id, not its login type: id 57 gives "api/users/bind/57".
  call.url = host + "api/users/bind/" + std::to_string(bind.id);
  call.type = RequestType::delete_;
  call.query.emplace_back("lang", LanguageService::getInstance().getZQLanguageCode());
  call.errorTag = kTags[bind.type - 1];
  call.logName = kTags[bind.type - 1];
  send(std::move(call), [](const std::optional<Json>&, bool) {
    ToastUtil::success(LanguageService::tr("unbindSuccess"));
    if (AuthService* auth = AuthService::maybe()) auth->updateUserBindInfo();
  });
}

}  // namespace moravin
