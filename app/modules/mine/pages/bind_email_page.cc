/*
 * Builds the e-mail binding form from fields that work directly on the controller's inputs and
 * focus objects. Because these belong to the controller, a rebuild creates new fields around the
 * same objects, and bindEmail() needs no arguments from the page.
 */
#include "modules/mine/pages/bind_email_page.h"

#include "components/textfield/email_text_field.h"
#include "components/textfield/pwd_text_field.h"
#include "components/textfield/verify_text_field.h"
#include "modules/mine/views/account_form.h"

namespace moravin {

BindEmailPage::BindEmailPage() {
  set_name("bind-email-page");
  controller_->setUi(pageUi());
  followSwitches();
  rebuild();
}

void BindEmailPage::build() {
  BindEmailController& c = *controller_;
  AccountForm form(body());
  auto* email = Gtk::make_managed<EmailTextField>(c.emailInput, c.emailFocus);
  email->set_name("bind-email-address");
  form.add(*email);
  VerifyTextFieldOptions code;
  // The field's `done` callback is moved on to the controller along with the request, so the
  // controller is the one to report the outcome.
  code.onGetCode = [this](std::function<void(bool)> done) { controller_->getVerifyCode(std::move(done)); };
  auto* verify = Gtk::make_managed<VerifyTextField>(c.codeInput, c.codeFocus, code);
  verify->set_name("bind-email-code");
  form.add(*verify);
  PwdTextFieldOptions pwd;
  pwd.showLockIcon = true;
  auto* password = Gtk::make_managed<PwdTextField>(c.pwdInput, c.pwdFocus, pwd);
  password->set_name("bind-email-password");
  form.add(*password);
  form.submit("bind", [this] { controller_->bindEmail(); }, "bind-email-button");
}

}  // namespace moravin
