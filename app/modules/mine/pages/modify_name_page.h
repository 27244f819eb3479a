// The nickname form in its dialog card: the nickname field (prefilled) and "Modify
// Nickname". Owns its ModifyNameController while open. UI thread.
#pragma once

#include "modules/mine/controllers/modify_name_controller.h"
#include "modules/mine/views/account_dialog_frame.h"
#include "modules/mine/views/owned_controller.h"

namespace moravin {

class ModifyNamePage final : public AccountDialogFrame {
 public:
  ModifyNamePage();
  [[nodiscard]] ModifyNameController& controller() { return *controller_; }

 protected:
  void build() override;
  [[nodiscard]] std::string title() const override;

 private:
  OwnedController<ModifyNameController> controller_;
};

}  // namespace moravin
