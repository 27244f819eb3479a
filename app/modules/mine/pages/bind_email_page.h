// The e-mail binding in its dialog card: address, code with its get-code button, password and "Bind". Owns its BindEmailController while open. UI thread.
#pragma once

#include "modules/mine/controllers/bind_email_controller.h"
#include "modules/mine/views/account_dialog_frame.h"
#include "modules/mine/views/owned_controller.h"
#include "res/language/language_service.h"

namespace moravin {

class BindEmailPage final : public AccountDialogFrame {
 public:
  BindEmailPage();
  [[nodiscard]] BindEmailController& controller() { return *controller_; }

 protected:
  void build() override;
  [[nodiscard]] std::string title() const override { return LanguageService::tr("bindEmail"); }

 private:
  OwnedController<BindEmailController> controller_;
};

}  // namespace moravin
