// What the registration and the password-reset pages share: the page hands its form
// controller the loading overlay and the closer, and builds the form from the e-mail and
// code fields followed by the form's own two. UI thread.
#pragma once

#include <gtkmm/box.h>

#include <array>
#include <functional>
#include <string>

namespace moravin {

class AccountFormController;
class AccountFormView;
class RoundedTextField;

class AccountFormPage : public Gtk::Box {
 public:
  [[nodiscard]] AccountFormView& form() { return *form_; }

 protected:
  struct Form {
    std::string name;  // the page's widget name
    std::string titleKey;
    std::string submitKey;
    std::function<void()> submit;
  };
  // `close` closes the form (the dialog it sits in); empty: the page of its navigator.
  AccountFormPage(AccountFormController& controller, std::function<void()> close);

  // Builds the form: e-mail, code, then `own` (managed, on focus nodes 2 and 3).
  void build(const Form& form, std::array<RoundedTextField*, 2> own);
  // Every field's change handler.
  [[nodiscard]] std::function<void()> changed() const;
  [[nodiscard]] AccountFormController& formController() const { return controller_; }

 private:
  AccountFormController& controller_;
  std::function<void()> close_;
  AccountFormView* form_ = nullptr;
};

}  // namespace moravin
