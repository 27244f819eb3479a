// The password form in its dialog card: old, new and repeated password and "Modify Password". Owns its ModifyPwdController while open. UI thread.
#pragma once

#include "modules/mine/controllers/modify_pwd_controller.h"
#include "modules/mine/views/account_dialog_frame.h"
#include "modules/mine/views/owned_controller.h"
#include "res/language/language_service.h"

namespace moravin {

class ModifyPwdPage final : public AccountDialogFrame {
 public:
  ModifyPwdPage();
  [[nodiscard]] ModifyPwdController& controller() { return *controller_; }

 protected:
  void build() override;
  [[nodiscard]] std::string title() const override { return LanguageService::tr("modifyPwd"); }

 private:
  OwnedController<ModifyPwdController> controller_;
};

}  // namespace moravin
