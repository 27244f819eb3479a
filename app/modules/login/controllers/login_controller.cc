#include "modules/login/controllers/login_controller.h"

#include "framework/event.h"
#include "modules/login/controllers/account_form_check.h"
#include "net/http/base_client.h"
#include "net/package_info.h"
#include "net/service_hosts.h"
#include "net/url_global.h"
#include "res/language/language_service.h"
#include "services/auth/auth_group_service.h"
#include "services/auth/auth_service.h"
#include "services/auth/sub_account_service.h"
#include "services/auth/user_event.h"
#include "services/calendar/calendar_service.h"
#include "services/ws/login_relay_key.h"
#include "services/ws/ws_service.h"
#include "utils/device_util/device_util.h"
#include "utils/logger.h"
#include "utils/toast_util.h"

namespace moravin {
namespace {

constexpr const char* kLoginTopic = "login";
constexpr const char* kShareUserType = "sub_share";

std::string languageCode() { return LanguageService::getInstance().getZQLanguageCode(); }

const char* tagOf(int loginType) {
  switch (loginType) {
    case 2: return "wechatLogin";
    case 3: return "googleLogin";
    default: return "emailLogin";
  }
}

// The device members every sign-in body ends with, in their order.
void addDeviceFields(nlohmann::ordered_json& body) {
  body["uname"] = "";
  body["pcname"] = DeviceUtil::getDeviceName();
  body["cuid"] = DeviceUtil::getDeviceId();
  body["version"] = PackageInfo::versionWithBuild();
  body["osversion"] = DeviceUtil::getSystemVersion();
}

}  // namespace

LoginController::LoginController() : LoginController(Options()) {}

LoginController::LoginController(Options options, Event* bus)
    : options_(std::move(options)), bus_(bus != nullptr ? *bus : Event::to()) {}

void LoginController::onInit() {
  if (const AuthService* auth = AuthService::maybe(); auth != nullptr && auth->currentAccount()) {
    emailInput->setText(auth->currentAccount()->email);
  }
  googleChannel_ = options_.channel == "google";
  if (googleChannel_) update();
  wsEvents_ = bus_.on<WsEvent>([this](const WsEvent& event) {
    if (event.state == WsEventState::loginready || event.state == WsEventState::loginunavailable ||
        event.state == WsEventState::login) {
      onWsEvent(event);
    }
  });
}

void LoginController::onClose() {
  wsEvents_.cancel();
  // The password leaves memory with the page.
  pwdInput->clear();
  loginCid_.clear();
  *alive_ = false;
}

bool LoginController::isNeedWechatLogin() const { return languageCode() == "chs"; }

bool LoginController::isNeedGoogleLogin() const { return languageCode() != "chs" || googleChannel_; }

void LoginController::login() {
  if (busy_) return;
  if (options_.agreed) options_.agreed();
  emailLogin();
}

void LoginController::emailLogin() {
  const std::string email = AccountFormCheck::trimmed(emailInput->text());
  if (const std::string warning = AccountFormCheck::emailWarning(email); !warning.empty()) {
    Logger::info(kLoginTopic, "emailLogin not sent: {}", warning);
    ToastUtil::waring(LanguageService::tr(warning));
    return;
  }
  const std::string password = AccountFormCheck::trimmed(pwdInput->text());
  if (password.empty()) {
    Logger::info(kLoginTopic, "emailLogin not sent: pwdHint");
    ToastUtil::waring(LanguageService::tr("pwdHint"));
    return;
  }
  nlohmann::ordered_json body;
  body["username"] = email;
  body["password"] = password;
  body["lang"] = languageCode();
  body["src"] = DeviceUtil::getPlatformLowerCase();
  addDeviceFields(body);
  std::string url = UrlGlobal::getApiAccountHost() + "api/email/app/login";
  AuthService* auth = AuthService::maybe();
  if (auth == nullptr) return send(url, std::move(body), "emailLogin", email, 1);
  // The device token this device was given at its last sign-in to the address goes along:
  // the service then makes this device wait for its own failures only, never for someone
  // else's guesses. Without one (or without an answer from the keyring within its bound)
  // the sign-in goes without it.
  // A keyring slow to answer may take a while: the overlay says the sign-in is under way.
  busy_ = true;
  if (ui_.showLoading) ui_.showLoading(LanguageService::tr("logingin"));
  auto alive = alive_;
  auth->deviceTokens().lookup(email, [this, alive, url = std::move(url), body = std::move(body),
                                      email](std::string token) mutable {
    if (!*alive) return;  // the page closed meanwhile: nothing is sent
    if (!token.empty()) body["device_token"] = std::move(token);
    send(url, std::move(body), "emailLogin", email, 1, true);
  });
}

void LoginController::startBrowserLogin() {
  if (busy_) return;
  if (options_.agreed) options_.agreed();
  // A new key every time: a readiness notice for an older one opens nothing.
  loginCid_ = LoginRelayKey::make();
  if (WsService* ws = WsService::maybe()) ws->openLoginWs(loginCid_);
}

void LoginController::onWsEvent(const WsEvent& event) {
  if (loginCid_.empty() || event.cid != loginCid_) return;  // no browser sign-in of this page, or an old relay
  if (event.state == WsEventState::loginready) {
    if (!event.data.is_string() || event.data.get<std::string>() != loginCid_) return;
    const std::string url = languageCode() == "chs" ? UrlGlobal::getWechatLoginWebPageUrl(loginCid_)
                                                    : UrlGlobal::getGoogleLoginWebPageUrl(loginCid_);
    // The page's address carries the relay's key: a failure is told without it.
    if (ui_.launchUrl && !ui_.launchUrl(url)) ToastUtil::error(LanguageService::tr("browserSignInNotOpened"));
    return;
  }
  if (event.state == WsEventState::loginunavailable) {
    if (!event.data.is_string() || event.data.get<std::string>() != loginCid_) return;
    // A service without a browser sign-in page: said as such, not as a missing browser,
    // and no sign-in is awaited from this relay.
    loginCid_.clear();
    ToastUtil::waring(LanguageService::tr("browserSignInUnavailable"));
    return;
  }
  if (event.state != WsEventState::login || busy_) return;
  const AuthService* auth = AuthService::maybe();
  if (auth != nullptr && auth->isSignedIn()) return;
  if (!event.data.is_object()) return;
  const auto text = [&](const char* key) {
    return event.data.contains(key) && event.data[key].is_string() ? event.data[key].get<std::string>() : "";
  };
  const std::string type = text("type");
  if (type == "wechat") {
    wechatLogin(text("code"));
  } else if (type == "google") {
    googleLogin(text("code"));
  }
}

void LoginController::wechatLogin(const std::string& code) {
  // Always the plain account host: the browser page of that sign-in lives there.
  exchange(ServiceHosts::baseUrl(HostRole::account, 0) + "api/wechat/oauth/login", "code", code, "wechatLogin", 2);
}

void LoginController::googleLogin(const std::string& code) {
  exchange(UrlGlobal::getApiAccountHostHK() + "api/google/app/login", "idtoken", code, "googleLogin", 3);
}

void LoginController::exchange(const std::string& url, const char* member, const std::string& code, const char* tag,
                               int loginType) {
  if (code.empty() || busy_) return;
  nlohmann::ordered_json body;
  body[member] = code;
  body["src"] = DeviceUtil::getPlatformLowerCase();
  body["lang"] = languageCode();
  addDeviceFields(body);
  send(url, std::move(body), tag, "", loginType);
}

void LoginController::send(const std::string& url, nlohmann::ordered_json body, const std::string& tag,
                           std::string email, int loginType, bool loadingShown) {
  busy_ = true;
  auto alive = alive_;
  RequestOptions<> options;
  options.data = std::move(body);
  if (!loadingShown) {
    options.onLoading = [this, alive] {
      if (*alive && ui_.showLoading) ui_.showLoading(LanguageService::tr("logingin"));
    };
  }
  options.onSuccess = [this, alive, email = std::move(email), loginType](std::optional<nlohmann::ordered_json> data) {
    if (!*alive) return;
    if (ui_.dismissLoading) ui_.dismissLoading();
    onLoginSuccess(data && data->is_object() ? *data : nlohmann::ordered_json::object(), email, loginType);
  };
  options.onError = [this, alive, tag](std::int64_t, std::int64_t errorid, const std::string& errordesc) {
    // The toast tells the user even when the page has gone; nothing else is touched then.
    ToastUtil::requestError(tag, errorid, errordesc);
    if (!*alive) return;
    if (ui_.dismissLoading) ui_.dismissLoading();
    finish();
  };
  BaseClient::request(url, RequestType::post, std::move(options));
}

void LoginController::onLoginSuccess(const nlohmann::ordered_json& data, const std::string& email, int loginType) {
  busy_ = true;
  if (WsService* ws = WsService::maybe()) ws->closeWs();
  std::optional<Account> account = Account::fromJson(data);
  if (!account || account->cookie.empty()) {
    // Nothing to sign in with: storing it would leave a signed-out "signed-in" user.
    Logger::warning(kLoginTopic, "{}: the reply carries no usable cookie", tagOf(loginType));
    ToastUtil::error(std::string(tagOf(loginType)) + ": " + LanguageService::tr("parseDataError"));
    finish();
    return;
  }
  account->email = email;
  account->loginType = loginType;
  // A service that hands out no device token (a reply without one) leaves the kept one.
  if (loginType == 1 && !email.empty() && data.contains("device_token") && data["device_token"].is_string()) {
    if (AuthService* auth = AuthService::maybe()) {
      auth->deviceTokens().keep(email, data["device_token"].get<std::string>());
    }
  }
  if (!account->groupId.empty() && !account->groupAdmin && account->userType == kShareUserType) {
    AuthGroupService* groups = AuthGroupService::maybe();
    if (groups == nullptr) {
      finish();
      return;
    }
    auto alive = alive_;
    auto signedIn = std::make_shared<bool>(false);
    groups->groupLogin(
        *account,
        [this, alive, signedIn, account = *account](AccountGroup group) {
          if (!*alive) return;
          *signedIn = true;
          AuthGroupService::to().setAccountGroup(std::move(group));
          loginSucceed(account);
        },
        [this, alive, signedIn] {
          if (*alive && !*signedIn) finish();  // its own toast told the user
        });
    return;
  }
  loginSucceed(*account);
}

void LoginController::loginSucceed(const Account& account) {
  AuthService::to().setCurrentAccount(account);
  if (account.userType == kShareUserType) {
    if (SubAccountService* subs = SubAccountService::maybe()) subs->setCurrentSubAccount(0);
  }
  if (CalendarService* calendar = CalendarService::maybe()) calendar->initUserData(true);
  bus_.fire(UserEvent{UserEventState::login});
  loginCid_.clear();
  pwdInput->clear();
  busy_ = false;
  Logger::info(kLoginTopic, "signed in (login type {})", account.loginType);
  if (ui_.goHome) ui_.goHome();
}

void LoginController::finish() { busy_ = false; }

}  // namespace moravin
