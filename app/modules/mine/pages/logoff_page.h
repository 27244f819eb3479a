// The deletion's start in its dialog card: the red warning and "Account Logoff", which takes the path of the account's login type; the last confirmation before the deletion. Owns its LogoffController while open. UI thread.
#pragma once

#include "modules/mine/controllers/logoff_controller.h"
#include "modules/mine/views/account_dialog_frame.h"
#include "modules/mine/views/owned_controller.h"
#include "res/language/language_service.h"

namespace moravin {

class LogoffPage final : public AccountDialogFrame {
 public:
  LogoffPage();
  [[nodiscard]] LogoffController& controller() { return *controller_; }

 protected:
  void build() override;
  [[nodiscard]] std::string title() const override { return LanguageService::tr("logoff"); }

 private:
  OwnedController<LogoffController> controller_;
};

}  // namespace moravin
