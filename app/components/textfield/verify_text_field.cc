#include "components/textfield/verify_text_field.h"

#include <glibmm/main.h>

#include "init/constants.h"
#include "res/language/language_service.h"
#include "res/theme/zq_colors.h"

namespace moravin {

namespace {

RoundedTextFieldLook verifyLook(const VerifyTextFieldOptions& o) {
  RoundedTextFieldLook look;
  look.hintKey = "verifyCodeHint";
  look.limit = {VerifyTextField::kMaxLength, InputFilter::digitsOnly};
  look.leadingIcon = "security-high-symbolic";
  look.radius = 50;
  look.clearButton = false;
  look.focusedBorder = o.focusedBorder;
  look.enabledBorder = o.enabledBorder;
  return look;
}

// One tick a second on the main loop until stopped.
std::function<void()> secondTicker(std::function<void()> tick) {
  auto connection = std::make_shared<sigc::connection>(Glib::signal_timeout().connect_seconds(
      [tick = std::move(tick)] {
        tick();
        return true;
      },
      1));
  return [connection] { connection->disconnect(); };
}

}  // namespace

VerifyTextField::VerifyTextField(std::shared_ptr<TextEditingController> controller,
                                 std::shared_ptr<FocusNode> focusNode, VerifyTextFieldOptions options)
    : RoundedTextField(std::move(controller), std::move(focusNode), verifyLook(options), options.onChanged),
      // A pill inside the round field: its focus ring is rounded like it.
      button_([this] { countdown_.press(); }, 20 * scaleFactor),
      countdown_(std::move(options.onGetCode), secondTicker) {
  entry().set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
  TextStyle style;
  style.fontFamily = "Noto Sans CJK SC";
  style.fontSize = 14;
  style.color = ZQColors::getColor("primaryNoTheme");
  label_ = Gtk::make_managed<FittedLabel>(LanguageService::tr("getVerifyCode"), style, /*centred=*/true);
  label_->set_size_request(static_cast<int>(80 * scaleFactor), -1);
  label_->set_halign(Gtk::ALIGN_CENTER);
  button_.add(*label_);
  button_.set_size_request(static_cast<int>(110 * scaleFactor), static_cast<int>(40 * scaleFactor));
  button_.set_valign(Gtk::ALIGN_CENTER);
  countdown_.onChanged = [this] { showState(); };
  addTrailing(button_);
  showState();
}

void VerifyTextField::showState() {
  const bool enabled = countdown_.enabled();
  // The keyboard on the button as it stops taking presses (a code was just asked for) goes
  // on to the field, where the code is typed next; a disabled button would drop it nowhere.
  if (!enabled && button_.is_focus()) entry().grab_focus_without_selecting();
  button_.set_sensitive(enabled);
  label_->setText(countdown_.state() == VerifyCodeCountdown::State::counting
                      ? std::to_string(countdown_.secondsLeft()) + " " + LanguageService::tr("verifyRetry")
                      : LanguageService::tr("getVerifyCode"));
  label_->queue_draw();
}

}  // namespace moravin
