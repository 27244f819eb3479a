// The password-reset form's logic: e-mail, code, the new password and its repetition
// (both trimmed, then compared) checked in this order when submitted, then the reset
// sent; success closes the form. UI thread.
#pragma once

#include "framework/registry.h"
#include "modules/login/controllers/account_form_controller.h"

namespace moravin {

class ForgetPwdController final : public AccountFormController, public Registered<ForgetPwdController> {
 public:
  ForgetPwdController();

  std::shared_ptr<TextEditingController> pwdInput = std::make_shared<TextEditingController>();
  std::shared_ptr<TextEditingController> pwdAgainInput = std::make_shared<TextEditingController>();

  // The submit button.
  void forgetPwd() { submit(); }

 private:
  std::array<TextEditingController*, 2> ownFields() override { return {pwdInput.get(), pwdAgainInput.get()}; }
  [[nodiscard]] std::optional<Submission> ownSubmission(const std::string& email,
                                                        const std::string& code) const override;
};

}  // namespace moravin
