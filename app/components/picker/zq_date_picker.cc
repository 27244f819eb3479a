/*
 * Shows a date on a flat button and opens a flyout to change it. Two values are kept: `selected_`
 * may be empty and decides the text of the editors' style, while `date_` always holds a real date
 * and gives the flyout its start. A confirmed date goes only to the owner's callback; the button
 * changes when the owner passes it back through setSelectedDate.
 */
#include "components/picker/zq_date_picker.h"

#include "components/picker/picker_marks.h"
#include "init/constants.h"
#include "res/language/language_service.h"

namespace moravin {

// Passes no clock: this form always has a date, so none is needed at the start, and an empty date
// set later falls back to the system clock.
ZQDatePicker::ZQDatePicker(const DateTime& selectedDate, OnChanged onChanged, bool showDay, const char* headerClass)
    : ZQDatePicker(Style::zq, selectedDate, std::move(onChanged), showDay, headerClass, nullptr) {}

ZQDatePicker* ZQDatePicker::et(std::optional<DateTime> selectedDate, OnChanged onChanged, const Clock& clock) {
  // Uses `new` with manage because the constructor is private and make_managed could not reach it.
  // The address of `clock` is kept for later calls, so the clock must outlive the widget.
  return Gtk::manage(new ZQDatePicker(Style::et, selectedDate, std::move(onChanged), true, "textMain14", &clock));
}

ZQDatePicker::ZQDatePicker(Style style, std::optional<DateTime> selectedDate, OnChanged onChanged, bool showDay,
                           const char* headerClass, const Clock* clock)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      style_(style),
      selected_(selectedDate),
      date_(selectedDate ? *selectedDate : (clock ? clock->now() : Clock::system().now())),
      onChanged_(std::move(onChanged)),
      showDay_(showDay),
      clock_(clock) {
  label_.get_style_context()->add_class(headerClass);
  label_.set_ellipsize(Pango::ELLIPSIZE_END);
  label_.set_max_width_chars(40);
  // The description names no family, only a size of 16 points.
  if (style_ == Style::et) label_.override_font(Pango::FontDescription("16"));
  face_.pack_start(label_, false, false);
  if (style_ == Style::zq) {
    face_.set_margin_start(static_cast<int>(5 * scaleFactor));
    face_.pack_start(*Gtk::make_managed<PickerMarks>(PickerMarks::Kind::chevron, static_cast<int>(9 * scaleFactor)),
                     false, false);
  }
  button_.add(face_);
  button_.set_relief(Gtk::RELIEF_NONE);
  button_.get_style_context()->add_class("moravin-dropdown-face");
  if (style_ == Style::zq) button_.set_size_request(-1, 32);
  picker_ = Gtk::make_managed<ZQPicker>(&button_, [this](std::function<void()> close) -> Gtk::Widget* {
    // Runs for each opening and builds new content from `date_`, so edits that were not confirmed
    // leave no trace in the next flyout.
    content_ = Gtk::make_managed<DatePickerContentPopUp>(
        date_,
        [this](const DateTime& picked) {
          // `date_` is left alone here. If the owner does not answer with setSelectedDate, the
          // button and the next flyout keep the old date.
          if (onChanged_) onChanged_(picked);
        },
        std::move(close), style_ == Style::et || showDay_, LanguageService::getInstance().appLocale());
    return content_;
  });
  // The callback given to open clears the pointer, so that content() does not hand out a widget
  // that has gone.
  button_.signal_clicked().connect([this] { picker_->open([this] { content_ = nullptr; }); });
  pack_start(*picker_, false, false);
  refresh();
  // The button's date reads the language (month names, "notifyNoLimit").
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] { refresh(); }));
}

// Does not call `onChanged_`, so an owner may call this from inside its own callback without a
// loop. A flyout that is already open is not updated.
void ZQDatePicker::setSelectedDate(std::optional<DateTime> date) {
  selected_ = date;
  date_ = date ? *date : (clock_ ? clock_->now() : Clock::system().now());
  refresh();
}

void ZQDatePicker::refresh() {
  const AppLocale locale = LanguageService::getInstance().getLocale();
  // This style formats `selected_`, which may be empty; the other formats `date_`, so it shows a
  // date even after an empty value was set.
  if (style_ == Style::et) {
    label_.set_text(
        DatePickerRules::etButtonText(selected_, locale, [](std::string_view key) { return LanguageService::tr(key); }));
  } else {
    label_.set_text(DatePickerRules::buttonText(date_, showDay_, locale));
  }
}

}  // namespace moravin
