// The password form: old, new and repeated password, checked after trimming in that
// order (the new one must equal its repeat), then sent; the account and its cookie stay
// as they are. The three fields are emptied when the form closes. No GTK. UI thread.
#pragma once

#include <memory>

#include "framework/focus_node.h"
#include "framework/registry.h"
#include "framework/text_editing_controller.h"
#include "modules/mine/controllers/account_page_controller.h"

namespace moravin {

class ModifyPwdController final : public AccountPageController, public Registered<ModifyPwdController> {
 public:
  std::shared_ptr<TextEditingController> oldPwdInput = std::make_shared<TextEditingController>();
  std::shared_ptr<TextEditingController> newPwdInput = std::make_shared<TextEditingController>();
  std::shared_ptr<TextEditingController> againPwdInput = std::make_shared<TextEditingController>();
  std::shared_ptr<FocusNode> oldPwdFocus = std::make_shared<FocusNode>();
  std::shared_ptr<FocusNode> newPwdFocus = std::make_shared<FocusNode>();
  std::shared_ptr<FocusNode> againPwdFocus = std::make_shared<FocusNode>();

  void modifyPwd();

 protected:
  void onClose() override;
};

}  // namespace moravin
