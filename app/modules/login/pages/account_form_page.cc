/*
 * Joins a form controller to its widgets in two steps: the constructor settles the closer and
 * hands it to the controller, then the derived page calls build() with its own two fields.
 */
#include "modules/login/pages/account_form_page.h"

#include "components/textfield/email_text_field.h"
#include "components/textfield/verify_text_field.h"
#include "modules/login/controllers/account_form_controller.h"
#include "modules/login/pages/account_form_opener.h"
#include "modules/login/views/account_form_view.h"

namespace moravin {

// `close_` is set first because the controller gets a copy of it here and build() gives the same
// closer to the view.
AccountFormPage::AccountFormPage(AccountFormController& controller, std::function<void()> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), controller_(controller) {
  close_ = AccountFormOpener::closerFor(*this, std::move(close));
  AccountFormOpener::attachUi(controller_, close_);
}

std::function<void()> AccountFormPage::changed() const {
  // Captures the controller, not the page, so the handler is valid as long as the controller
  // lives.
  return [&c = controller_] { c.checkInput(); };
}

// `form_` stays null until this has run, and form() dereferences it, so a derived constructor has
// to call it.
void AccountFormPage::build(const Form& form, std::array<RoundedTextField*, 2> own) {
  set_name(form.name);
  AccountFormController& c = controller_;
  EmailTextFieldOptions email;
  email.onChanged = changed();
  VerifyTextFieldOptions code;
  code.onChanged = changed();
  code.onGetCode = [&c](std::function<void(bool)> answer) { c.getVerifyCode(std::move(answer)); };
  std::vector<RoundedTextField*> fields = {
      Gtk::make_managed<EmailTextField>(c.emailInput, c.focusNodes[0], email),
      Gtk::make_managed<VerifyTextField>(c.codeInput, c.focusNodes[1], code),
      own[0],
      own[1],
  };
  AccountFormView::Options options;
  options.titleKey = form.titleKey;
  options.submitKey = form.submitKey;
  options.submit = form.submit;
  options.close = close_;
  form_ = Gtk::make_managed<AccountFormView>(options, std::move(fields));
  pack_start(*form_, true, true);
  show_all();
}

}  // namespace moravin
