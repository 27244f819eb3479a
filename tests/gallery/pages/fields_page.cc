// The account and search fields, one of each; every change logs the field's text, the
// get-code press answers yes after a short wait.
#include <glibmm/main.h>
#include <gtkmm/box.h>

#include "components/textfield/email_text_field.h"
#include "components/textfield/normal_text_field.h"
#include "components/textfield/pwd_text_field.h"
#include "components/textfield/search_text_field.h"
#include "components/textfield/verify_text_field.h"
#include "gallery.h"
#include "res/language/language_service.h"

namespace {

using namespace moravin;

Gtk::Widget* buildFields() {
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 14);
  column->set_margin_start(40);
  column->set_margin_end(40);
  column->set_margin_top(20);
  // The returned closure shares ownership of the controller and reads the text when it runs, so it
  // logs the value of that moment. The name is kept as a bare pointer, so pass a string literal or
  // something else that outlives the field.
  auto logged = [](const char* name, std::shared_ptr<TextEditingController> c) {
    return [name, c] { gallery::logf("changed {} [{}]", name, c->text()); };
  };
  auto email = std::make_shared<TextEditingController>();
  auto* emailField = gallery::track(
      "email", Gtk::make_managed<EmailTextField>(email, nullptr, EmailTextFieldOptions{logged("email", email)}));
  // An inner button gets a tracking name of its own, so it can be found apart from its field.
  gallery::track("email-clear", &emailField->clearButton());
  column->pack_start(*emailField, false, false);
  // A disabled field with preset text; it is neither tracked nor given a change callback.
  auto fixed = std::make_shared<TextEditingController>("bound@example.com");
  EmailTextFieldOptions off;
  off.enabled = false;
  column->pack_start(*Gtk::make_managed<EmailTextField>(fixed, nullptr, off), false, false);
  auto pwd = std::make_shared<TextEditingController>();
  PwdTextFieldOptions p;
  p.onChanged = logged("pwd", pwd);
  p.showLockIcon = true;
  auto* pwdField = gallery::track("pwd", Gtk::make_managed<PwdTextField>(pwd, nullptr, p));
  gallery::track("pwd-eye", &pwdField->eyeButton());
  gallery::track("pwd-clear", &pwdField->clearButton());
  pwdField->eyeButton().signal_clicked().connect(
      [pwdField] { gallery::logf("pwd shown {}", pwdField->passwordShown()); });
  column->pack_start(*pwdField, false, false);
  auto code = std::make_shared<TextEditingController>();
  VerifyTextFieldOptions v;
  v.onChanged = logged("code", code);
  v.onGetCode = [](std::function<void(bool)> answer) {
    gallery::log("get code asked");
    // The answer comes from the main loop 200 ms later, after this handler has returned. The
    // timeout holds its own copy of the callback, because the parameter is gone by then.
    Glib::signal_timeout().connect_once([answer] { answer(true); }, 200);
  };
  auto* verify = gallery::track("code", Gtk::make_managed<VerifyTextField>(code, nullptr, v));
  gallery::track("get-code", &verify->getCodeButton());
  column->pack_start(*verify, false, false);
  auto name = std::make_shared<TextEditingController>();
  // The options are filled by position: the callback, four empty values, then "Nickname". Moving a
  // member of the options type would shift them.
  column->pack_start(*gallery::track("normal", Gtk::make_managed<NormalTextField>(
                                                   name, nullptr, NormalTextFieldOptions{logged("normal", name), {}, {}, {}, {}, "Nickname"})),
                     false, false);
  auto search = std::make_shared<TextEditingController>();
  column->pack_start(*gallery::track("search", Gtk::make_managed<SearchTextField>(
                                                   search, nullptr, logged("search", search),
                                                   LanguageService::tr("search"))),
                     false, false);
  return column;
}

gallery::GalleryPage page("fields", buildFields);

}  // namespace
