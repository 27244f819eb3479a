// The start of an account deletion, by the login type of the account: the e-mail path
// opens its own page; WeChat proves ownership through the app's authorisation code;
// Google and Apple have no native side on this desktop, so their paths end with a
// warning and send nothing. No GTK. UI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/registry.h"
#include "modules/mine/controllers/account_deletion_controller.h"
#include "utils/wechat_client.h"

namespace moravin {

class LogoffController final : public AccountDeletionController, public Registered<LogoffController> {
 public:
  explicit LogoffController(std::unique_ptr<WechatClient> wechat = nullptr);

  // Opens the e-mail deletion page (set by the page).
  void setOpenEmailPage(std::function<void()> open) { openEmailPage_ = std::move(open); }

  // The button: the path of the current account's login type; nothing without one.
  void logoff();
  void logoffWechat();
  void getLogoffAccountWechat(const std::string& code);
  void logoffGoogle();
  void logoffApple();
  void getLogoffAccountApple(const std::string& userIdentifier, const std::string& identityToken,
                             const std::string& authorizationCode);

 protected:
  void onInit() override;
  void onClose() override;

 private:
  void notAvailable(const char* what, const std::string& error);

  std::unique_ptr<WechatClient> wechat_;
  std::function<void()> openEmailPage_;
  bool started_ = false;  // a deletion action was started from this page
};

}  // namespace moravin
