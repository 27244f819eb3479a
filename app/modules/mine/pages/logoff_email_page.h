// The e-mail deletion in its dialog card: the signed-in address (not editable), the code and "Account Logoff", then the last confirmation. Owns its LogoffEmailController while open. UI thread.
#pragma once

#include "modules/mine/controllers/logoff_email_controller.h"
#include "modules/mine/views/account_dialog_frame.h"
#include "modules/mine/views/owned_controller.h"
#include "res/language/language_service.h"

namespace moravin {

class LogoffEmailPage final : public AccountDialogFrame {
 public:
  LogoffEmailPage();
  [[nodiscard]] LogoffEmailController& controller() { return *controller_; }

 protected:
  void build() override;
  [[nodiscard]] std::string title() const override { return LanguageService::tr("verifyEmail"); }

 private:
  OwnedController<LogoffEmailController> controller_;
};

}  // namespace moravin
