// The registration form: e-mail, code (with the get-code button and its countdown),
// nickname and password, then "Regist". Registers its RegistController while it exists
// (the one of the route's binding when that made one) and removes it when destroyed,
// which empties the fields. UI thread.
#pragma once

#include <functional>

#include "modules/login/pages/account_form_page.h"

namespace moravin {

class RegistController;

class RegistPage final : public AccountFormPage {
 public:
  // `close` closes the form (the dialog it sits in); empty: the page of its navigator.
  explicit RegistPage(std::function<void()> close = nullptr);
  ~RegistPage() override;

  [[nodiscard]] RegistController& controller();
};

}  // namespace moravin
