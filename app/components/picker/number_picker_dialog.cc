/*
 * Links an entry field, two round buttons and a footer to the count model. Typed text passes the
 * digit filter, then the changed handler hands it to the model; the buttons step the model and
 * write its text back through showText. Two flags keep the dialog's own edits from being handled
 * as typing: filtering_ during a filtered insert, updating_ while showText runs. Confirm reads the
 * count from the model, not from the field.
 */
#include "components/picker/number_picker_dialog.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>

#include "components/common/widget_place_log.h"
#include "components/picker/picker_dialog_header.h"
#include "init/constants.h"
#include "res/language/language_service.h"
#include "res/theme/zq_colors.h"

namespace moravin {

namespace {


// A round minus or plus drawn in "iconBorder".
class CircleSign final : public Gtk::DrawingArea {
 public:
  CircleSign(bool plus, int size) : plus_(plus) { set_size_request(size, size); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  bool plus_;
};

bool CircleSign::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const Color c = ZQColors::getColor("iconBorder");
  const double w = get_allocated_width(), h = get_allocated_height();
  // The inset keeps the whole stroke inside the area: at 24 by 24 the radius is 10.5 and the 1.5
  // wide line reaches 11.25 of the 12 available.
  const double r = std::min(w, h) / 2 - 1.5;
  cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity());
  cr->set_line_width(1.5);
  cr->arc(w / 2, h / 2, r, 0, 2 * M_PI);
  // move_to starts a new subpath; without it cairo would join the end of the arc to the sign with
  // a line.
  cr->move_to(w / 2 - r * 0.5, h / 2);
  cr->line_to(w / 2 + r * 0.5, h / 2);
  if (plus_) {
    cr->move_to(w / 2, h / 2 - r * 0.5);
    cr->line_to(w / 2, h / 2 + r * 0.5);
  }
  cr->stroke();
  return true;
}

}  // namespace

NumberPickerDialog::NumberPickerDialog(std::optional<long long> initial, std::function<void(long long)> onConfirm,
                                       std::function<void()> onClose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), model_(initial), onClose_(std::move(onClose)) {
  set_size_request(-1, scaledPxTruncated(220));
  set_margin_top(scaledPxTruncated(4));
  pack_start(*PickerDialogHeader::translated("notifyCount", scaledPxTruncated(48)), false, false);

  auto* centre = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaledPxTruncated(10));
  centre->set_halign(Gtk::ALIGN_CENTER);
  centre->set_valign(Gtk::ALIGN_CENTER);
  minus_ = Gtk::make_managed<Gtk::Button>();
  plus_ = Gtk::make_managed<Gtk::Button>();
  minus_->add(*Gtk::make_managed<CircleSign>(false, scaledPxTruncated(24)));
  plus_->add(*Gtk::make_managed<CircleSign>(true, scaledPxTruncated(24)));
  for (Gtk::Button* b : {minus_, plus_}) {
    b->get_style_context()->add_class("moravin-icon-button");
    b->set_valign(Gtk::ALIGN_CENTER);
  }
  field_.set_text(model_.text());
  field_.set_alignment(0.5);
  field_.set_width_chars(5);
  field_.set_size_request(scaledPxTruncated(100), -1);
  field_.set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
  field_.get_style_context()->add_class("moravin-count-field");
  WidgetPlaceLog::follow(field_, "count field");
  // Digits only, at most five typed: filtered before they reach the field, so a count
  // of six digits reached with plus is still shown whole.
  field_.signal_insert_text().connect(
      [this](const Glib::ustring& text, int* position) {
        // Lets the dialog's own inserts through: the filtered text below, and showText, whose
        // count may be longer than five digits.
        if (filtering_ || updating_) return;
        const std::string allowed = NumberPickerModel::filterInput(text.raw(), field_.get_text().bytes());
        if (allowed == text.raw()) return;
        // Stops the default handler from inserting the raw text, which works because this handler
        // is connected to run before it (the false at the end of connect). Inserting "1a2" into an
        // empty field thus puts in "12", and `position` moves past the inserted digits.
        field_.signal_insert_text().emission_stop();
        if (!allowed.empty()) {
          filtering_ = true;
          field_.insert_text(allowed, static_cast<int>(allowed.size()), *position);
          filtering_ = false;
        }
      },
      false);
  field_.signal_changed().connect([this] {
    // showText writes what the model already holds, so there is nothing to read back.
    if (updating_) return;
    // The model's count is 1 from this moment, though the field may stay empty until the idle
    // call; confirming in between reports 1. mem_fun on a widget also drops the pending call if
    // the dialog is destroyed first.
    if (model_.onTextChanged(field_.get_text().raw())) {
      // "1" is put back once the edit has finished (a replaced selection first empties
      // the field, then inserts), if the text still asks for it then.
      Glib::signal_idle().connect_once(sigc::mem_fun(*this, &NumberPickerDialog::normalise));
    }
  });
  // Enter in the field acts as a click on confirm. footer_ is read when the signal fires, so it
  // may be created further down.
  field_.signal_activate().connect([this] { footer_->confirmButton().clicked(); });
  minus_->signal_clicked().connect([this] {
    model_.minus();
    showText(model_.text());
    minus_->grab_focus();  // the field gives up the focus
  });
  plus_->signal_clicked().connect([this] {
    model_.plus();
    showText(model_.text());
    plus_->grab_focus();
  });
  centre->pack_start(*minus_, false, false);
  centre->pack_start(field_, false, false);
  centre->pack_start(*plus_, false, false);
  pack_start(*centre, true, true);

  footer_ = Gtk::make_managed<PickerFooter>(
      onClose_,
      [this, onConfirm = std::move(onConfirm)] {
        // The count is taken before onClose_, so the report does not depend on the model after
        // closing.
        const long long n = model_.number();
        if (onClose_) onClose_();
        if (onConfirm) onConfirm(n);
      },
      PickerFooter::Options{scaledPxTruncated(80), scaledPxTruncated(28)});
  footer_->set_margin_start(scaledPxTruncated(26));
  footer_->set_margin_end(scaledPxTruncated(26));
  footer_->set_margin_top(scaledPxTruncated(5));
  footer_->set_margin_bottom(scaledPxTruncated(20));
  pack_end(*footer_, false, false);
  // The field does not take the focus at the start.
  field_.set_can_focus(true);
  // Waits for the map signal because a widget can take the focus only once it is inside a window.
  signal_map().connect([this] { footer_->cancelButton().grab_focus(); });
}

void NumberPickerDialog::normalise() {
  // Asks the model again with the text as it is now: if "12" was replaced by "5", the field was
  // briefly empty but "5" is left alone, while a field still empty or at "0" becomes "1".
  if (auto replaced = model_.onTextChanged(field_.get_text().raw())) showText(*replaced);
}

void NumberPickerDialog::showText(const std::string& text) {
  // The flag must span set_text: otherwise the insert filter would cut a count such as 123456 to
  // five digits. Position -1 puts the caret at the end.
  updating_ = true;
  field_.set_text(text);
  field_.set_position(-1);
  updating_ = false;
}

// Escape closes without reporting a count, and returning true ends the handling of the key there.
bool NumberPickerDialog::on_key_press_event(GdkEventKey* e) {
  if (e->keyval == GDK_KEY_Escape) {
    if (onClose_) onClose_();
    return true;
  }
  return Gtk::Box::on_key_press_event(e);
}

}  // namespace moravin
