// The password-reset form: e-mail, code (with the get-code button and its countdown), the
// new password and its repetition, then "Modify Password". Registers its
// ForgetPwdController while it exists (the one of the route's binding when that made one)
// and removes it when destroyed, which empties the fields. UI thread.
#pragma once

#include <gtkmm/box.h>

#include <functional>

namespace moravin {

class AccountFormView;
class ForgetPwdController;

class ForgetPwdPage final : public Gtk::Box {
 public:
  // `close` closes the form (the dialog it sits in); empty: the page of its navigator.
  explicit ForgetPwdPage(std::function<void()> close = nullptr);
  ~ForgetPwdPage() override;

  [[nodiscard]] ForgetPwdController& controller() { return controller_; }
  [[nodiscard]] AccountFormView& form() { return *form_; }

 private:
  ForgetPwdController& controller_;
  AccountFormView* form_ = nullptr;
};

}  // namespace moravin
