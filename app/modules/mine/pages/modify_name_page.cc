/*
 * Puts one text field on the controller's nameInput and sends the button to modifyName(). The
 * input belongs to the controller, so a rebuild creates a new field on the same input.
 */
#include "modules/mine/pages/modify_name_page.h"

#include "components/textfield/normal_text_field.h"
#include "modules/mine/views/account_form.h"
#include "res/language/language_service.h"
#include "res/theme/zq_colors.h"

namespace moravin {

ModifyNamePage::ModifyNamePage() {
  set_name("modify-name-page");
  controller_->setUi(pageUi());
  followSwitches();
  rebuild();
}

std::string ModifyNamePage::title() const { return LanguageService::tr("modifyNickname"); }

void ModifyNamePage::build() {
  NormalTextFieldOptions options;
  // Colour and hint are read in each build, so a rebuild picks up the current theme and language.
  options.fillColor = ZQColors::getColor("textFill");
  options.hintText = LanguageService::tr("nicknameHint");
  auto* field = Gtk::make_managed<NormalTextField>(controller_->nameInput, controller_->nameFocus, options);
  field->set_name("modify-name-field");
  AccountForm form(body());
  form.add(*field);
  form.submit("modifyNickname", [this] { controller_->modifyName(); }, "modify-name-button");
}

}  // namespace moravin
