// The sign-in page's logic: the two fields, the e-mail sign-in (sending the device token
// kept for the address, see DeviceTokens, and keeping the one its reply gives), the
// browser sign-in through the login relay (WeChat for Simplified Chinese, Google
// otherwise) and the sequence that follows any successful sign-in (socket closed, group
// sign-in of a shared-group member, account stored, user data reloaded, UserEvent login, "/").
// What needs the screen (the loading overlay, the browser, leaving the page) comes
// from the page through Ui, so this carries no GTK. One sign-in runs at a time; the
// password is emptied when the controller closes. UI thread.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/controller.h"
#include "framework/focus_node.h"
#include "framework/registry.h"
#include "framework/rx.h"
#include "framework/subscription.h"
#include "framework/text_editing_controller.h"
#include "services/auth/account.h"
#include "services/ws/ws_event.h"

namespace moravin {

class Event;

class LoginController final : public Controller, public Registered<LoginController> {
 public:
  struct Ui {
    std::function<void(const std::string& text)> showLoading;
    std::function<void()> dismissLoading;
    std::function<void()> goHome;                          // replaces "/login" with "/"
    std::function<bool(const std::string& url)> launchUrl;  // false when no browser took the page
  };
  struct Options {
    std::string channel = "linux";  // the distribution channel; "google" offers Google for every language
    std::function<void()> agreed;   // the start-up's agreement hook, run before every sign-in
  };

  // `bus` (the process bus when null) outlives the controller.
  LoginController();
  explicit LoginController(Options options, Event* bus = nullptr);

  void setUi(Ui ui) { ui_ = std::move(ui); }

  std::shared_ptr<TextEditingController> emailInput = std::make_shared<TextEditingController>();
  std::shared_ptr<TextEditingController> pwdInput = std::make_shared<TextEditingController>();
  std::shared_ptr<FocusNode> emailFocus = std::make_shared<FocusNode>();
  std::shared_ptr<FocusNode> pwdFocus = std::make_shared<FocusNode>();
  // False until the first edit of either field; the fields are examined on a press.
  Rx<bool> loginEnabled{false};

  void checkInput() { loginEnabled = true; }
  [[nodiscard]] bool isNeedWechatLogin() const;
  [[nodiscard]] bool isNeedGoogleLogin() const;
  [[nodiscard]] bool isGoogleChannel() const { return googleChannel_; }
  [[nodiscard]] const std::string& loginCid() const { return loginCid_; }
  [[nodiscard]] bool busy() const { return busy_; }

  // The sign-in button: the agreement hook, then the e-mail sign-in.
  void login();
  // A browser button: a new client key, then the relay for it.
  void startBrowserLogin();
  void onWsEvent(const WsEvent& event);
  // Exchanges a relay code; nothing for an empty code.
  void wechatLogin(const std::string& code);
  void googleLogin(const std::string& code);
  // After a sign-in reply: `data` is the server form of the account.
  void onLoginSuccess(const nlohmann::ordered_json& data, const std::string& email, int loginType);

 protected:
  void onInit() override;
  void onClose() override;

 private:
  void emailLogin();
  void exchange(const std::string& url, const char* member, const std::string& code, const char* tag,
                int loginType);
  // `loadingShown`: the loading overlay is up already (the sign-in waited for the keyring).
  void send(const std::string& url, nlohmann::ordered_json body, const std::string& tag, std::string email,
            int loginType, bool loadingShown = false);
  void loginSucceed(const Account& account);
  void finish();  // the sequence ended without a sign-in

  Options options_;
  Event& bus_;
  Ui ui_;
  bool googleChannel_ = false;
  bool busy_ = false;  // a sign-in sequence is under way
  std::string loginCid_;
  Subscription wsEvents_;
  // False once closed: a late reply shows its toast and touches nothing else.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moravin
