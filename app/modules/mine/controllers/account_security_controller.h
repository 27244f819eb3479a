// The sign-in methods of the account: which rows the security page shows (e-mail
// always; WeChat when bound or the app is installed; Google unless a Simplified Chinese
// interface on a channel without Google; Apple when bound), binding WeChat through its
// app, unbinding any bound method, and the bound list refreshed after each change.
// Google has no binding on this desktop: it ends with a warning and sends nothing.
// No GTK. UI thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/registry.h"
#include "modules/mine/controllers/account_page_controller.h"
#include "services/auth/user_bind.h"
#include "utils/wechat_client.h"

namespace moravin {

class AccountSecurityController final : public AccountPageController,
                                        public Registered<AccountSecurityController> {
 public:
  struct Row {
    int type = 0;  // login type 1 e-mail .. 4 Apple
    std::string title;
    std::string value;   // the binding's login id
    std::string action;  // "Bind" or "Unbind"
    std::optional<UserBind> bind;
  };

  explicit AccountSecurityController(std::unique_ptr<WechatClient> wechat = nullptr);

  [[nodiscard]] static std::optional<UserBind> getUserBind(int loginType);
  [[nodiscard]] static std::string getBindTitle(int loginType);
  [[nodiscard]] bool isNeedGoogleBind(const std::optional<UserBind>& google) const;
  [[nodiscard]] std::vector<Row> rows() const;
  [[nodiscard]] bool wechatInstalled() const { return wechatInstalled_; }

  // WeChat: the app's authorisation, then the binding with its code.
  void bindWechat();
  void bindWechatAfterResponse(const std::string& code);
  void bindGoogle();
  // Confirmed unbinding of `bind` (its type picks host and tag).
  void unbind(const UserBind& bind);

 protected:
  void onInit() override;
  void onClose() override;

 private:
  void onWechatResponse(const WechatResponse& response);

  std::unique_ptr<WechatClient> wechat_;
  bool wechatInstalled_ = false;
  bool googleChannel_ = false;
  bool bindStarted_ = false;  // a WeChat binding was started from this page
};

}  // namespace moravin
