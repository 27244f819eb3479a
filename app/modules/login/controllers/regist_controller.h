// The registration form's logic: e-mail, code, nickname and password checked in this order
// when submitted, then the registration sent; success closes the form and signs nobody in.
// UI thread.
#pragma once

#include "framework/registry.h"
#include "modules/login/controllers/account_form_controller.h"

namespace moravin {

class RegistController final : public AccountFormController, public Registered<RegistController> {
 public:
  RegistController();

  std::shared_ptr<TextEditingController> nicknameInput = std::make_shared<TextEditingController>();
  std::shared_ptr<TextEditingController> pwdInput = std::make_shared<TextEditingController>();

  // The submit button.
  void regist() { submit(); }

 private:
  std::array<TextEditingController*, 2> ownFields() override { return {nicknameInput.get(), pwdInput.get()}; }
  [[nodiscard]] std::optional<Submission> ownSubmission(const std::string& email,
                                                        const std::string& code) const override;
};

}  // namespace moravin
