#include "modules/login/pages/forget_pwd_page.h"

#include "components/textfield/email_text_field.h"
#include "components/textfield/pwd_text_field.h"
#include "components/textfield/verify_text_field.h"
#include "framework/registry.h"
#include "modules/login/controllers/forget_pwd_controller.h"
#include "modules/login/pages/account_form_opener.h"
#include "modules/login/views/account_form_view.h"

namespace moravin {

ForgetPwdPage::ForgetPwdPage(std::function<void()> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      controller_(Registry::instance().put(std::make_unique<ForgetPwdController>())) {
  set_name("forget-pwd-page");
  const std::function<void()> closer = AccountFormOpener::closerFor(*this, std::move(close));
  AccountFormOpener::attachUi(controller_, closer);
  ForgetPwdController& c = controller_;
  const auto changed = [&c] { c.checkInput(); };

  EmailTextFieldOptions email;
  email.onChanged = changed;
  VerifyTextFieldOptions code;
  code.onChanged = changed;
  code.onGetCode = [&c](std::function<void(bool)> answer) { c.getVerifyCode(std::move(answer)); };
  PwdTextFieldOptions pwd;
  pwd.onChanged = changed;
  PwdTextFieldOptions again;
  again.onChanged = changed;
  again.hintKey = "pwdAgainHint";
  std::vector<RoundedTextField*> fields = {
      Gtk::make_managed<EmailTextField>(c.emailInput, c.focusNodes[0], email),
      Gtk::make_managed<VerifyTextField>(c.codeInput, c.focusNodes[1], code),
      Gtk::make_managed<PwdTextField>(c.pwdInput, c.focusNodes[2], pwd),
      Gtk::make_managed<PwdTextField>(c.pwdAgainInput, c.focusNodes[3], again),
  };
  AccountFormView::Options options;
  options.titleKey = "forgetPassword";
  options.submitKey = "modifyPwd";
  options.submit = [&c] { c.forgetPwd(); };
  options.close = closer;
  form_ = Gtk::make_managed<AccountFormView>(options, std::move(fields));
  pack_start(*form_, true, true);
  show_all();
}

ForgetPwdPage::~ForgetPwdPage() {
  // Only its own: a page opened after this one may hold the registration by now.
  if (Registry::instance().find<ForgetPwdController>() == &controller_) Registry::instance().remove<ForgetPwdController>();
}

}  // namespace moravin
