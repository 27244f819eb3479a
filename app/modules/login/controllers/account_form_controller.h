// What the registration and the password-reset forms share: four text fields (e-mail,
// code, and two of the form's own), their focus nodes, the always-on submit flag, the
// verification-code request and the sending of the form with its loading overlay. The
// form's fields are examined only when it is submitted. What needs the screen (the
// overlay, closing the form) comes from the page through Ui. Every field is emptied when
// the controller closes, so no password or code stays in memory after the form. UI thread.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/controller.h"
#include "framework/focus_node.h"
#include "framework/rx.h"
#include "framework/text_editing_controller.h"

namespace moravin {

class AccountFormController : public Controller {
 public:
  struct Ui {
    std::function<void()> showLoading;  // the overlay without text
    std::function<void()> dismissLoading;
    std::function<void()> close;  // closes the form
  };
  void setUi(Ui ui) { ui_ = std::move(ui); }

  std::shared_ptr<TextEditingController> emailInput = std::make_shared<TextEditingController>();
  std::shared_ptr<TextEditingController> codeInput = std::make_shared<TextEditingController>();
  // One per field, in the form's order.
  std::array<std::shared_ptr<FocusNode>, 4> focusNodes = {std::make_shared<FocusNode>(), std::make_shared<FocusNode>(),
                                                          std::make_shared<FocusNode>(), std::make_shared<FocusNode>()};
  // Never false: the submit button can always be pressed.
  Rx<bool> submitEnabled{true};

  void checkInput() { submitEnabled = true; }
  // Asks for a code for the typed address; answers true once the service sent it, false
  // for an address that is not one or a failed request.
  void getVerifyCode(std::function<void(bool)> answer);
  // A request of this form is under way.
  [[nodiscard]] bool busy() const { return busy_; }

 protected:
  // `codePath`: the account-host path of this form's code request.
  explicit AccountFormController(std::string codePath);

  // What a form sends once every check passed: `body` to `path` on the account host;
  // success shows `successKey` and closes the form.
  struct Submission {
    std::string path;
    nlohmann::ordered_json body;
    std::string tag;
    const char* successKey = nullptr;
  };
  // The submit button: the e-mail and the code are checked first, then the form's own
  // fields through `ownSubmission`; the first failing check warns, all passed, the
  // request goes out (one at a time).
  void submit();
  // The form's own checks on the trimmed, checked `email` and `code`: nullopt once one
  // of them warned.
  [[nodiscard]] virtual std::optional<Submission> ownSubmission(const std::string& email,
                                                                const std::string& code) const = 0;
  // Warns with the translation of `key`.
  void warn(const char* key) const;
  // The two fields of the form's own, emptied on close with the others.
  virtual std::array<TextEditingController*, 2> ownFields() = 0;

  void onClose() override;

 private:
  std::string codePath_;
  Ui ui_;
  bool busy_ = false;
  // False once closed: a late reply shows its toast and touches nothing else.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moravin
