/*
 * Assembles a form inside a given box and links its fields for the keyboard as they are added.
 * Each add() ties the new field to the one before it, so the order of calls is the order of focus;
 * submit() comes last. The handlers capture fields and the action but not the form itself, so the
 * form object may go before its widgets.
 */
#include "modules/mine/views/account_form.h"

#include <gtkmm/scrolledwindow.h>

#include <cmath>

#include "components/button/gradient_button.h"
#include "components/common/widget_place_log.h"
#include "components/textfield/form_focus.h"
#include "components/textfield/rounded_text_field.h"
#include "init/constants.h"
#include "res/language/language_service.h"

namespace moravin {

AccountForm::AccountForm(Gtk::Box& body) {
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  column_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, scaledPx(15));
  column_->set_margin_top(scaledPx(10));
  scroll->add(*column_);
  body.pack_start(*scroll, true, true);
}

void AccountForm::add(RoundedTextField& field) {
  const std::size_t index = fields_.size();
  if (index > 0) {
    RoundedTextField* previous = fields_.back();
    previous->entry().signal_activate().connect([&field] { field.entry().grab_focus(); });
    // Runs ahead of GTK's own Tab handling, which would stop at the buttons inside the field.
    // Returning false lets the other keys through to the entry.
    previous->entry().signal_key_press_event().connect(
        [&field](GdkEventKey* e) {
          if (e->keyval != GDK_KEY_Tab) return false;
          field.entry().grab_focus();
          return true;
        },
        false);
    field.entry().signal_key_press_event().connect(
        [previous](GdkEventKey* e) {
          // GTK reports Shift+Tab as this key value, not as Tab with a modifier.
          if (e->keyval != GDK_KEY_ISO_Left_Tab) return false;
          previous->entry().grab_focus();
          return true;
        },
        false);
  }
  WidgetPlaceLog::follow(field, "account field " + std::to_string(index));
  fields_.push_back(&field);
  column_->pack_start(field, false, false);
}

void AccountForm::addRow(Gtk::Widget& row) { column_->pack_start(row, false, false); }

void AccountForm::submit(const std::string& textKey, std::function<void()> action, const char* name) {
  GradientButtonOptions options;
  options.text = LanguageService::tr(textKey);
  options.height = scaledPx(48);
  options.onTap = action;
  auto* button = Gtk::make_managed<GradientButton>(options);
  button->set_name(name);
  button->set_margin_top(scaledPx(10));
  WidgetPlaceLog::follow(*button, "account submit");
  column_->pack_start(*button, false, false);
  // Enter is tied to the field that is last at this moment, hence submit() after all the add()
  // calls. A form without fields has just the button.
  if (!fields_.empty()) fields_.back()->entry().signal_activate().connect(action);
  // The button ends the form: the keyboard starts in it.
  std::vector<Gtk::Entry*> entries;
  for (RoundedTextField* field : fields_) entries.push_back(&field->entry());
  FormFocus::start(entries);
}

}  // namespace moravin
