// The e-mail field: 64 characters, ideographs dropped, an envelope before the text, the
// clear button (never while disabled). UI thread.
#pragma once

#include "components/textfield/rounded_text_field.h"

namespace moravin {

struct EmailTextFieldOptions {
  std::function<void()> onChanged;
  std::optional<InputBorder> focusedBorder, enabledBorder;
  bool enabled = true;
};

class EmailTextField final : public RoundedTextField {
 public:
  static constexpr int kMaxLength = 64;
  EmailTextField(std::shared_ptr<TextEditingController> controller, std::shared_ptr<FocusNode> focusNode,
                 EmailTextFieldOptions options = {});
};

}  // namespace moravin
