// The password-reset form: e-mail, code (with the get-code button and its countdown), the
// new password and its repetition, then "Modify Password". Registers its
// ForgetPwdController while it exists (the one of the route's binding when that made one)
// and removes it when destroyed, which empties the fields. UI thread.
#pragma once

#include <functional>

#include "modules/login/pages/account_form_page.h"

namespace moravin {

class ForgetPwdController;

class ForgetPwdPage final : public AccountFormPage {
 public:
  // `close` closes the form (the dialog it sits in); empty: the page of its navigator.
  explicit ForgetPwdPage(std::function<void()> close = nullptr);
  ~ForgetPwdPage() override;

  [[nodiscard]] ForgetPwdController& controller();
};

}  // namespace moravin
