// Free text (the nickname): 32 characters, an optional icon, the clear button. Also the
// search field (36 high, magnifier, search outlines, no fill or shadow). UI thread.
#pragma once

#include "components/textfield/rounded_text_field.h"

namespace moravin {

struct NormalTextFieldOptions {
  std::function<void()> onChanged;
  std::string icon;  // icon name; empty: none
  std::optional<Color> fillColor;
  std::optional<InputBorder> focusedBorder, enabledBorder;
  std::string hintText;
  std::string hintKey;  // translated on every language switch; wins over hintText
};

class NormalTextField final : public RoundedTextField {
 public:
  static constexpr int kMaxLength = 32;
  NormalTextField(std::shared_ptr<TextEditingController> controller, std::shared_ptr<FocusNode> focusNode,
                  NormalTextFieldOptions options);
};

}  // namespace moravin
