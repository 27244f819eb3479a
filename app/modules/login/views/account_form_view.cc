/*
 * Builds the form once in the constructor: title bar, the caller's fields in a scrolling column
 * and a slot for the submit button. Key handlers on the entries move the focus, and Enter in the
 * last field and a tap on the button both end in options_.submit. retranslate() runs during
 * construction and on each locale change, and replaces just the title text and the button.
 */
#include "modules/login/views/account_form_view.h"

#include <gtkmm/scrolledwindow.h>

#include <cmath>

#include "components/button/gradient_button.h"
#include "components/button/zq_back_button.h"
#include "components/common/zq_window_caption.h"
#include "components/textfield/form_focus.h"
#include "components/textfield/rounded_text_field.h"
#include "init/constants.h"
#include "res/language/language_service.h"

namespace moravin {
AccountFormView::AccountFormView(Options options, std::vector<RoundedTextField*> fields)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), options_(std::move(options)), fields_(std::move(fields)) {
  get_style_context()->add_class("account-form");
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  bar->set_size_request(-1, scaledPx(56));
  auto* drag = Gtk::make_managed<DragToMoveArea>();
  title_.get_style_context()->add_class("textTitle16");
  title_.set_margin_start(scaledPx(56));  // as far in as the cross is wide: the title sits in the middle
  drag->add(title_);
  bar->pack_start(*drag, true, true);
  auto* close = Gtk::make_managed<ZQBackButton>([this] { if (options_.close) options_.close(); });
  close->showCloseIcon();
  close->set_name("account-form-close");
  close->set_margin_end(scaledPx(10));
  close_ = close;
  bar->pack_end(*close, false, false);
  pack_start(*bar, false, false);

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, scaledPx(20));
  column->set_margin_start(scaledPx(30));
  column->set_margin_end(scaledPx(30));
  column->set_margin_top(scaledPx(30));
  column->set_margin_bottom(scaledPx(30));
  // A field's trailing control (the get-code button) is a stop of its own while it can be
  // pressed: Tab from the text goes to it, Tab from it to the next field.
  const auto stopOf = [](RoundedTextField* field) -> Gtk::Widget* {
    // Asked again at each key press, because the control's sensitivity can change while the form
    // is open.
    Gtk::Widget* control = field != nullptr ? field->trailingControl() : nullptr;
    return control != nullptr && control->is_sensitive() && control->get_can_focus() ? control : nullptr;
  };
  const auto walk = [](Gtk::Widget* to) {
    // False leaves the key to GTK's own focus order, which is how Tab gets past the last field.
    if (to == nullptr) return false;
    to->grab_focus();
    return true;
  };
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    RoundedTextField* field = fields_[i];
    RoundedTextField* next = i + 1 < fields_.size() ? fields_[i + 1] : nullptr;
    RoundedTextField* previous = i > 0 ? fields_[i - 1] : nullptr;
    // The false argument below puts this handler ahead of the entry's default one, and returning
    // true stops the key here.
    field->entry().signal_key_press_event().connect(
        [field, next, previous, stopOf, walk](GdkEventKey* e) {
          if (e->keyval == GDK_KEY_Tab) {
            if (Gtk::Widget* stop = stopOf(field)) return walk(stop);
            return walk(next != nullptr ? &next->entry() : nullptr);
          }
          // Shift+Tab arrives as ISO_Left_Tab. From field 2 it goes to field 1's trailing control
          // if that can be pressed, else to field 1's text; from field 0 GTK decides.
          if (e->keyval == GDK_KEY_ISO_Left_Tab && previous != nullptr) {
            Gtk::Widget* stop = stopOf(previous);
            return walk(stop != nullptr ? stop : &previous->entry());
          }
          return false;
        },
        false);
    if (Gtk::Widget* control = field->trailingControl()) {
      control->signal_key_press_event().connect(
          [field, next, walk](GdkEventKey* e) {
            if (e->keyval == GDK_KEY_Tab) return walk(next != nullptr ? &next->entry() : nullptr);
            if (e->keyval == GDK_KEY_ISO_Left_Tab) return walk(&field->entry());
            return false;
          },
          false);
    }
    field->entry().signal_activate().connect([this, next] {
      if (next != nullptr) {
        next->entry().grab_focus();
      } else if (options_.submit) {
        options_.submit();
      }
    });
    column->pack_start(*field, false, false);
  }
  column->pack_start(submitSlot_, false, false);
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->add(*column);
  pack_start(*scroll, true, true);
  // The handler captures this, so the connection is held in lifetime_, a member of the view.
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] { retranslate(); }));
  retranslate();
  show_all();
  std::vector<Gtk::Entry*> entries;
  for (RoundedTextField* field : fields_) entries.push_back(&field->entry());
  FormFocus::start(entries);
}

void AccountFormView::retranslate() {
  title_.set_text(LanguageService::tr(options_.titleKey));
  // Without emptying the slot first, each language switch would add another submit button.
  disposer_.disposeChildren();
  GradientButtonOptions button;
  button.text = LanguageService::tr(options_.submitKey);
  button.height = scaledPx(40);
  button.onTap = [this] { if (options_.submit) options_.submit(); };
  auto* submit = Gtk::make_managed<GradientButton>(button);
  submit->set_name("account-form-submit");
  // submitButton() returns a different widget after each language switch, so callers should not
  // keep the old pointer.
  submit_ = submit;
  submitSlot_.pack_start(*submit, false, false);
  // The constructor's show_all() does not reach buttons made by later calls.
  submit->show_all();
}

}  // namespace moravin
