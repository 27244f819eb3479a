/*
 * Gathers the e-mail field's settings into a look and leaves all behaviour to the shared rounded
 * field. The limit and filter act on typed or pasted text; a text set through the controller is
 * shown uncut.
 */
#include "components/textfield/email_text_field.h"

#include "res/language/language_service.h"

namespace moravin {

namespace {

RoundedTextFieldLook emailLook(const EmailTextFieldOptions& o) {
  RoundedTextFieldLook look;
  look.hintKey = "loginEmailHint";
  look.limit = {EmailTextField::kMaxLength, InputFilter::noCjkIdeographs};
  look.leadingIcon = "mail-unread-symbolic";
  look.focusedBorder = o.focusedBorder;
  look.enabledBorder = o.enabledBorder;
  return look;
}

}  // namespace

EmailTextField::EmailTextField(std::shared_ptr<TextEditingController> controller,
                               std::shared_ptr<FocusNode> focusNode, EmailTextFieldOptions options)
    : RoundedTextField(std::move(controller), std::move(focusNode), emailLook(options), options.onChanged,
                       options.enabled) {
  // Only a hint to input methods such as on-screen keyboards; it does not check the address.
  entry().set_input_purpose(Gtk::INPUT_PURPOSE_EMAIL);
}

}  // namespace moravin
