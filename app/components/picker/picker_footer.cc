/*
 * Builds a row of a cancel and a confirm button, each at least as wide as asked and wider when its
 * translated text needs it. build() runs once from the constructor and again on each locale
 * signal, replacing both buttons, while the handlers and options stay in members for the next
 * round. A button reference taken from the row therefore belongs to it only until the next
 * language switch.
 */
#include "components/picker/picker_footer.h"

#include <algorithm>

#include "components/button/border_button.h"
#include "components/button/fitted_label.h"
#include "components/button/gradient_button.h"
#include "components/common/widget_place_log.h"
#include "res/language/language_service.h"
#include "res/theme/zq_text_styles.h"

namespace moravin {

namespace {

// The outlined button's padding (8 each side) and border (1 each side); the filled one
// pads its label 3 each side.
constexpr int kBorderButtonChrome = 2 * 8 + 2 * 1;
constexpr int kGradientButtonChrome = 2 * 3;

// The vertical margin is three fifths of the side margin, multiplied first so that whole numbers
// lose less: 10 gives 10 * 3 / 5 = 6, and 4 gives 12 / 5 = 2.
void place(Gtk::Button& b, const PickerFooter::Options& o) {
  b.set_valign(Gtk::ALIGN_CENTER);
  if (o.margin > 0) {
    b.set_margin_start(o.margin);
    b.set_margin_end(o.margin);
    b.set_margin_top(o.margin * 3 / 5);
    b.set_margin_bottom(o.margin * 3 / 5);
  }
}

// The width a one-line text takes at its style's full size.
int textWidth(const std::string& text, const TextStyle& style) {
  FittedLabel probe(text, style, /*centred=*/true, /*shrink=*/false);
  probe.show();  // a hidden widget asks for no room
  int minimum = 0, natural = 0;
  probe.get_preferred_width(minimum, natural);
  return natural;
}

}  // namespace

PickerFooter::PickerFooter(std::function<void()> onCancel, std::function<void()> onConfirm, Options options)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      onCancel_(std::move(onCancel)),
      onConfirm_(std::move(onConfirm)),
      options_(options) {
  if (options_.evenlySpaced) set_homogeneous(true);
  build();
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] {
    build();
    // New widgets start hidden, so the rebuilt buttons need showing here; after construction that
    // is left to the owner.
    show_all();
  }));
}

void PickerFooter::build() {
  // Both pointers are null on the first run; later the old pair must leave the row before the new
  // one is packed.
  if (cancel_) remove(*cancel_);
  if (confirm_) remove(*confirm_);
  BorderButton::Options cancel;
  cancel.text = LanguageService::tr("cancel");
  cancel.textStyle = ZQTextStyles::textMain14();
  // With a buttonWidth of 80, a text 50 wide needs 50 + 18 = 68 and the button stays at 80; a text
  // 70 wide makes it 88.
  cancel.width = std::max(options_.buttonWidth, textWidth(cancel.text, cancel.textStyle) + kBorderButtonChrome);
  cancel.height = options_.buttonHeight;
  // Copies: the handler may close the dialog and with it this row.
  cancel.onTap = [this] {
    if (auto f = onCancel_) f();
  };
  cancel_ = Gtk::make_managed<BorderButton>(std::move(cancel));
  GradientButton::Options confirm;
  confirm.text = LanguageService::tr("confirm");
  TextStyle confirmStyle = ZQTextStyles::textImportantNormal_White16();
  // Set before the measuring below, which must see the size the label is drawn with.
  confirmStyle.fontSize = 14;
  confirm.width = std::max(options_.buttonWidth, textWidth(confirm.text, confirmStyle) + kGradientButtonChrome);
  confirm.textStyle = confirmStyle;
  confirm.height = options_.buttonHeight;
  confirm.shadow = true;
  confirm.onTap = [this] {
    if (auto f = onConfirm_) f();
  };
  confirm_ = Gtk::make_managed<GradientButton>(std::move(confirm));
  place(*cancel_, options_);
  place(*confirm_, options_);
  WidgetPlaceLog::follow(*cancel_, "picker cancel");
  WidgetPlaceLog::follow(*confirm_, "picker confirm");
  cancel_->set_name("picker-cancel");  // where the keyboard lands on them
  confirm_->set_name("picker-confirm");
  if (options_.evenlySpaced) {
    cancel_->set_halign(Gtk::ALIGN_CENTER);
    confirm_->set_halign(Gtk::ALIGN_CENTER);
    pack_start(*cancel_, true, true);
    pack_start(*confirm_, true, true);
  } else {
    pack_start(*cancel_, false, false);
    pack_end(*confirm_, false, false);
  }
}

}  // namespace moravin
