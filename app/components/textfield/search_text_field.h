// The search page's field: 32 characters, a magnifier, search outlines, 36 scaled high, no
// fill or shadow; `onSearchText` after every edit and after the clear button. UI thread.
#pragma once

#include "components/textfield/rounded_text_field.h"

namespace moravin {

class SearchTextField final : public RoundedTextField {
 public:
  static constexpr int kMaxLength = 32;
  SearchTextField(std::shared_ptr<TextEditingController> controller, std::shared_ptr<FocusNode> focusNode,
                  std::function<void()> onSearchText, std::string hintText);
};

}  // namespace moravin
