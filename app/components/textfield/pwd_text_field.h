// The password field: 20 characters, ideographs dropped, shown as dots until the eye
// button shows it; an optional lock icon before the text. UI thread.
#pragma once

#include <gtkmm/image.h>

#include "components/textfield/rounded_text_field.h"

namespace moravin {

struct PwdTextFieldOptions {
  std::function<void()> onChanged;
  std::optional<InputBorder> focusedBorder, enabledBorder;
  std::string hintText;  // empty: "pwdHint"
  std::string hintKey;   // translated on every language switch; wins over hintText
  bool showLockIcon = false;
};

class PwdTextField final : public RoundedTextField {
 public:
  static constexpr int kMaxLength = 20;
  PwdTextField(std::shared_ptr<TextEditingController> controller, std::shared_ptr<FocusNode> focusNode,
               PwdTextFieldOptions options = {});
  [[nodiscard]] bool passwordShown() const { return shown_; }
  [[nodiscard]] Gtk::Button& eyeButton() { return eye_; }
  void toggleShown();

 private:
  FlatButton eye_{[this] { toggleShown(); }};
  Gtk::Image eyeIcon_;
  bool shown_ = false;
};

}  // namespace moravin
