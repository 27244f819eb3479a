/*
 * Turns the caller's options into a look for the shared rounded field, with a length limit but no
 * character filter.
 */
#include "components/textfield/normal_text_field.h"

namespace moravin {

namespace {

RoundedTextFieldLook normalLook(const NormalTextFieldOptions& o) {
  RoundedTextFieldLook look;
  look.hintText = o.hintText;
  look.hintKey = o.hintKey;
  look.limit = {NormalTextField::kMaxLength};
  look.leadingIcon = o.icon;
  // A leading icon brings its own margins, so the text needs just 5 after it; without one, 16
  // keeps the text off the rounded end.
  look.textInset = o.icon.empty() ? 16 : 5;
  look.radius = 50;  // not scaled in the original; close enough at scale 1
  look.fillColor = o.fillColor;
  look.focusedBorder = o.focusedBorder;
  look.enabledBorder = o.enabledBorder;
  return look;
}

}  // namespace

NormalTextField::NormalTextField(std::shared_ptr<TextEditingController> controller,
                                 std::shared_ptr<FocusNode> focusNode, NormalTextFieldOptions options)
    : RoundedTextField(std::move(controller), std::move(focusNode), normalLook(options), options.onChanged) {}

}  // namespace moravin
