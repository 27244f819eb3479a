/*
 * Adds the two password fields to the shared account form and ties the reset controller's place in
 * the registry to the page's lifetime.
 */
#include "modules/login/pages/forget_pwd_page.h"

#include "components/textfield/pwd_text_field.h"
#include "framework/registry.h"
#include "modules/login/controllers/forget_pwd_controller.h"

namespace moravin {

// The controller is registered within the base initialiser because the base class stores a
// reference to it and wires its Ui at once.
ForgetPwdPage::ForgetPwdPage(std::function<void()> close)
    : AccountFormPage(Registry::instance().put(std::make_unique<ForgetPwdController>()), std::move(close)) {
  ForgetPwdController& c = controller();
  PwdTextFieldOptions pwd;
  pwd.onChanged = changed();
  PwdTextFieldOptions again;
  again.onChanged = changed();
  again.hintKey = "pwdAgainHint";
  build({"forget-pwd-page", "forgetPassword", "modifyPwd", [&c] { c.forgetPwd(); }},
        {Gtk::make_managed<PwdTextField>(c.pwdInput, c.focusNodes[2], pwd),
         Gtk::make_managed<PwdTextField>(c.pwdAgainInput, c.focusNodes[3], again)});
}

ForgetPwdPage::~ForgetPwdPage() {
  // Only its own: a page opened after this one may hold the reset by now.
  if (Registry::instance().find<ForgetPwdController>() == &controller()) {
    Registry::instance().remove<ForgetPwdController>();
  }
}

// The downcast holds because the constructor gives the base class a ForgetPwdController and that
// reference is never rebound.
ForgetPwdController& ForgetPwdPage::controller() { return static_cast<ForgetPwdController&>(formController()); }

}  // namespace moravin
