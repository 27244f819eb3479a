/*
 * Adds an eye button to the shared rounded field and switches the entry between dots and plain
 * text. The base builds its own row first, so the eye lands after the clear button.
 */
#include "components/textfield/pwd_text_field.h"

#include "init/constants.h"
#include "res/language/language_service.h"

namespace moravin {

namespace {

RoundedTextFieldLook pwdLook(const PwdTextFieldOptions& o) {
  RoundedTextFieldLook look;
  // The key wins, then the plain text; "pwdHint" is used when both are empty.
  if (!o.hintKey.empty()) look.hintKey = o.hintKey;
  else if (o.hintText.empty()) look.hintKey = "pwdHint";
  else look.hintText = o.hintText;
  look.limit = {PwdTextField::kMaxLength, InputFilter::noCjkIdeographs};
  if (o.showLockIcon) look.leadingIcon = "changes-prevent-symbolic";
  look.textInset = o.showLockIcon ? 5 : 16;
  look.focusedBorder = o.focusedBorder;
  look.enabledBorder = o.enabledBorder;
  look.clearIconSize = 20;
  return look;
}

}  // namespace

PwdTextField::PwdTextField(std::shared_ptr<TextEditingController> controller, std::shared_ptr<FocusNode> focusNode,
                           PwdTextFieldOptions options)
    : RoundedTextField(std::move(controller), std::move(focusNode), pwdLook(options), options.onChanged) {
  entry().set_visibility(false);
  entry().set_invisible_char(U'•');
  eyeIcon_.set_pixel_size(static_cast<int>(18 * scaleFactor));
  eye_.add(eyeIcon_);
  // Clicking the eye leaves the keyboard in the entry, and Tab skips it.
  eye_.set_can_focus(false);
  eye_.set_margin_start(static_cast<int>(5 * scaleFactor));
  eye_.set_margin_end(static_cast<int>(5 * scaleFactor));
  // The icon must already be inside the button, as the style sheet is handed to the children
  // present now.
  addTrailing(eye_);
  shown_ = true;
  toggleShown();  // hidden at first
}

void PwdTextField::toggleShown() {
  shown_ = !shown_;
  entry().set_visibility(shown_);
  // An open eye while hidden, a crossed-out one while shown.
  eyeIcon_.set_from_icon_name(shown_ ? "view-conceal-symbolic" : "view-reveal-symbolic", Gtk::ICON_SIZE_MENU);
}

}  // namespace moravin
