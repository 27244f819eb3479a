// The e-mail binding: a verification code for the typed address, then the address, the
// code and a password bound to the account; on success the bound list is refreshed
// and this dialog alone closes. The password is emptied when the dialog closes.
// No GTK. UI thread.
#pragma once

#include <functional>
#include <memory>

#include "framework/focus_node.h"
#include "framework/registry.h"
#include "framework/text_editing_controller.h"
#include "modules/mine/controllers/account_page_controller.h"

namespace moravin {

class BindEmailController final : public AccountPageController, public Registered<BindEmailController> {
 public:
  std::shared_ptr<TextEditingController> emailInput = std::make_shared<TextEditingController>();
  std::shared_ptr<TextEditingController> codeInput = std::make_shared<TextEditingController>();
  std::shared_ptr<TextEditingController> pwdInput = std::make_shared<TextEditingController>();
  std::shared_ptr<FocusNode> emailFocus = std::make_shared<FocusNode>();
  std::shared_ptr<FocusNode> codeFocus = std::make_shared<FocusNode>();
  std::shared_ptr<FocusNode> pwdFocus = std::make_shared<FocusNode>();

  // `done` gets true once a code was sent (the button then counts down).
  void getVerifyCode(std::function<void(bool)> done);
  void bindEmail();

 protected:
  void onClose() override;
};

}  // namespace moravin
