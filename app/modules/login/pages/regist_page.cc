#include "modules/login/pages/regist_page.h"

#include "components/textfield/email_text_field.h"
#include "components/textfield/normal_text_field.h"
#include "components/textfield/pwd_text_field.h"
#include "components/textfield/verify_text_field.h"
#include "framework/registry.h"
#include "modules/login/controllers/regist_controller.h"
#include "modules/login/pages/account_form_opener.h"
#include "modules/login/views/account_form_view.h"

namespace moravin {

RegistPage::RegistPage(std::function<void()> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      controller_(Registry::instance().put(std::make_unique<RegistController>())) {
  set_name("regist-page");
  const std::function<void()> closer = AccountFormOpener::closerFor(*this, std::move(close));
  AccountFormOpener::attachUi(controller_, closer);
  RegistController& c = controller_;
  const auto changed = [&c] { c.checkInput(); };

  EmailTextFieldOptions email;
  email.onChanged = changed;
  VerifyTextFieldOptions code;
  code.onChanged = changed;
  code.onGetCode = [&c](std::function<void(bool)> answer) { c.getVerifyCode(std::move(answer)); };
  NormalTextFieldOptions nickname;
  nickname.onChanged = changed;
  nickname.icon = "avatar-default-symbolic";
  nickname.hintKey = "nicknameHint";
  PwdTextFieldOptions pwd;
  pwd.onChanged = changed;
  std::vector<RoundedTextField*> fields = {
      Gtk::make_managed<EmailTextField>(c.emailInput, c.focusNodes[0], email),
      Gtk::make_managed<VerifyTextField>(c.codeInput, c.focusNodes[1], code),
      Gtk::make_managed<NormalTextField>(c.nicknameInput, c.focusNodes[2], nickname),
      Gtk::make_managed<PwdTextField>(c.pwdInput, c.focusNodes[3], pwd),
  };
  AccountFormView::Options options;
  options.titleKey = "registAccount";
  options.submitKey = "regist";
  options.submit = [&c] { c.regist(); };
  options.close = closer;
  form_ = Gtk::make_managed<AccountFormView>(options, std::move(fields));
  pack_start(*form_, true, true);
  show_all();
}

RegistPage::~RegistPage() {
  // Only its own: a page opened after this one may hold the registration by now.
  if (Registry::instance().find<RegistController>() == &controller_) Registry::instance().remove<RegistController>();
}

}  // namespace moravin
