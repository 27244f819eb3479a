/*
 * Builds the registration form on top of the shared account form: the constructor gets a
 * controller from the registry, binds the nickname and password fields to it and hands them with
 * the submit action to build().
 */
#include "modules/login/pages/regist_page.h"

#include "components/textfield/normal_text_field.h"
#include "components/textfield/pwd_text_field.h"
#include "framework/registry.h"
#include "modules/login/controllers/regist_controller.h"

namespace moravin {

RegistPage::RegistPage(std::function<void()> close)
    : AccountFormPage(Registry::instance().put(std::make_unique<RegistController>()), std::move(close)) {
  RegistController& c = controller();
  NormalTextFieldOptions nickname;
  nickname.onChanged = changed();
  nickname.icon = "avatar-default-symbolic";
  nickname.hintKey = "nicknameHint";
  PwdTextFieldOptions pwd;
  pwd.onChanged = changed();
  // The two fields use focus nodes 2 and 3, so the controller's focusNodes needs at least four
  // entries.
  build({"regist-page", "registAccount", "regist", [&c] { c.regist(); }},
        {Gtk::make_managed<NormalTextField>(c.nicknameInput, c.focusNodes[2], nickname),
         Gtk::make_managed<PwdTextField>(c.pwdInput, c.focusNodes[3], pwd)});
}

RegistPage::~RegistPage() {
  // Only its own: a page opened after this one may hold the registration by now.
  if (Registry::instance().find<RegistController>() == &controller()) Registry::instance().remove<RegistController>();
}

// The unchecked cast holds because the constructor gives the base a RegistController.
RegistController& RegistPage::controller() { return static_cast<RegistController&>(formController()); }

}  // namespace moravin
