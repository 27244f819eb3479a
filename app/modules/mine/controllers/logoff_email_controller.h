// The e-mail path of an account deletion: the address the account is signed in with
// (not editable), a verification code sent to it, the ownership step with that code,
// then the shared confirmation and deletion. No GTK. UI thread.
#pragma once

#include <functional>
#include <memory>

#include "framework/focus_node.h"
#include "framework/registry.h"
#include "framework/text_editing_controller.h"
#include "modules/mine/controllers/account_deletion_controller.h"

namespace moravin {

class LogoffEmailController final : public AccountDeletionController, public Registered<LogoffEmailController> {
 public:
  std::shared_ptr<TextEditingController> emailInput = std::make_shared<TextEditingController>();
  std::shared_ptr<TextEditingController> codeInput = std::make_shared<TextEditingController>();
  std::shared_ptr<FocusNode> emailFocus = std::make_shared<FocusNode>();
  std::shared_ptr<FocusNode> codeFocus = std::make_shared<FocusNode>();

  void getVerifyCode(std::function<void(bool)> done);
  void getLogoffAccount();

 protected:
  void onInit() override;
};

}  // namespace moravin
