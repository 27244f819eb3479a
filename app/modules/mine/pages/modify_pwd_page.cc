/*
 * Places three password fields on the inputs of ModifyPwdController and a button that calls
 * modifyPwd(). The page compares and checks nothing itself.
 */
#include "modules/mine/pages/modify_pwd_page.h"

#include "components/textfield/pwd_text_field.h"
#include "modules/mine/views/account_form.h"

namespace moravin {

ModifyPwdPage::ModifyPwdPage() {
  set_name("modify-pwd-page");
  controller_->setUi(pageUi());
  followSwitches();
  rebuild();
}

void ModifyPwdPage::build() {
  AccountForm form(body());
  // The shared pointers come in by value: the controller keeps its own and the field receives a
  // further share, so dropping a field in a rebuild does not take the input from the controller.
  auto field = [](std::shared_ptr<TextEditingController> input, std::shared_ptr<FocusNode> focus, const char* hint,
                  const char* name) {
    PwdTextFieldOptions options;
    options.hintText = LanguageService::tr(hint);
    auto* f = Gtk::make_managed<PwdTextField>(std::move(input), std::move(focus), options);
    f->set_name(name);
    return f;
  };
  ModifyPwdController& c = *controller_;
  form.add(*field(c.oldPwdInput, c.oldPwdFocus, "pwdOldHint", "modify-pwd-old"));
  form.add(*field(c.newPwdInput, c.newPwdFocus, "pwdNewHint", "modify-pwd-new"));
  form.add(*field(c.againPwdInput, c.againPwdFocus, "pwdAgainHint", "modify-pwd-again"));
  form.submit("modifyPwd", [this] { controller_->modifyPwd(); }, "modify-pwd-button");
}

}  // namespace moravin
