// The verification-code field: six ASCII digits, a shield before the text and the get-code
// button after it ("getVerifyCode"; after a sent code "60 " + "verifyRetry" counting down,
// disabled, then ready again; the keyboard on the button moves to the field as it is
// disabled). The countdown stops with the field. UI thread.
#pragma once

#include "components/button/fitted_label.h"
#include "components/button/flat_button.h"
#include "components/textfield/rounded_text_field.h"
#include "components/textfield/verify_code_countdown.h"

namespace moravin {

struct VerifyTextFieldOptions {
  // Asked to send a code; answers once with whether it was sent.
  VerifyCodeCountdown::GetCode onGetCode;
  std::function<void()> onChanged;
  std::optional<InputBorder> focusedBorder, enabledBorder;
};

class VerifyTextField final : public RoundedTextField {
 public:
  static constexpr int kMaxLength = 6;
  VerifyTextField(std::shared_ptr<TextEditingController> controller, std::shared_ptr<FocusNode> focusNode,
                  VerifyTextFieldOptions options);
  [[nodiscard]] Gtk::Button& getCodeButton() { return button_; }
  [[nodiscard]] Gtk::Widget* trailingControl() override { return &button_; }
  [[nodiscard]] const VerifyCodeCountdown& countdown() const { return countdown_; }

 private:
  void retranslate() override { showState(); }
  void showState();

  FlatButton button_;
  FittedLabel* label_ = nullptr;
  VerifyCodeCountdown countdown_;
};

}  // namespace moravin
