// The sign-in methods in their dialog card: a card of method rows (bind or unbind each)
// and a card with "Account Logoff". Rebuilt at every change of the account, so a bound
// or unbound method shows at once. Owns its AccountSecurityController while open.
// UI thread.
#pragma once

#include "modules/mine/controllers/account_security_controller.h"
#include "modules/mine/views/account_dialog_frame.h"
#include "modules/mine/views/owned_controller.h"
#include "res/language/language_service.h"

namespace moravin {

class AccountSecurityPage final : public AccountDialogFrame {
 public:
  AccountSecurityPage();
  [[nodiscard]] AccountSecurityController& controller() { return *controller_; }
  // A tap on the row of `loginType` (tests).
  void tapRow(int loginType);

 protected:
  void build() override;
  [[nodiscard]] std::string title() const override { return LanguageService::tr("bindLogoff"); }

 private:
  OwnedController<AccountSecurityController> controller_;
};

}  // namespace moravin
