/*
 * Connects the form to LogoffEmailController, whose inputs and focus nodes the fields work on. The
 * constructor gives the controller its UI and its confirmation step before the first rebuild(), so
 * both are in place when a button can be tapped.
 */
#include "modules/mine/pages/logoff_email_page.h"

#include "components/textfield/email_text_field.h"
#include "components/textfield/verify_text_field.h"
#include "modules/mine/pages/account_dialogs.h"
#include "modules/mine/views/account_form.h"

namespace moravin {

LogoffEmailPage::LogoffEmailPage() {
  set_name("logoff-email-page");
  controller_->setUi(pageUi());
  controller_->setConfirm([](std::function<void()> onConfirm) { AccountDialogs::confirmLogoff(std::move(onConfirm)); });
  followSwitches();
  rebuild();
}

void LogoffEmailPage::build() {
  LogoffEmailController& c = *controller_;
  AccountForm form(body());
  EmailTextFieldOptions email;
  email.enabled = false;  // the address the account is signed in with
  auto* address = Gtk::make_managed<EmailTextField>(c.emailInput, c.emailFocus, email);
  address->set_name("logoff-email-address");
  form.addRow(*address);
  VerifyTextFieldOptions code;
  // The field's done callback is passed on, so the result of the request comes from the controller
  // and not from this call's return.
  code.onGetCode = [this](std::function<void(bool)> done) { controller_->getVerifyCode(std::move(done)); };
  auto* verify = Gtk::make_managed<VerifyTextField>(c.codeInput, c.codeFocus, code);
  verify->set_name("logoff-email-code");
  form.add(*verify);
  form.submit("logoff", [this] { controller_->getLogoffAccount(); }, "logoff-email-button");
}

}  // namespace moravin
