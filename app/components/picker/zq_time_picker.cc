/*
 * Shows a time on a button and edits a copy of it in a ZQPicker flyout made of an hour column, a
 * minute column and a footer. time_ is the accepted value behind the label, localDate_ the copy
 * being edited. Opening copies time_ into localDate_, column changes go through handleDateChanged,
 * and confirming reports localDate_ to the caller. The label follows only when the caller answers
 * with setSelectedTime.
 */
#include "components/picker/zq_time_picker.h"

#include <gtkmm/overlay.h>
#include <gtkmm/separator.h>

#include "components/picker/model/time_picker_rules.h"
#include "components/picker/picker_highlight.h"
#include "components/picker/picker_marks.h"
#include "init/constants.h"

namespace moravin {

ZQTimePicker::ZQTimePicker(const DateTime& selectedTime, OnChanged onChanged)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), time_(selectedTime), localDate_(selectedTime),
      onChanged_(std::move(onChanged)) {
  label_.get_style_context()->add_class("textNormalSmall_Weak12");
  face_.pack_start(label_, false, false);
  face_.pack_start(*Gtk::make_managed<PickerMarks>(PickerMarks::Kind::chevron, 8), false, false);
  button_.add(face_);
  button_.set_relief(Gtk::RELIEF_NONE);
  button_.get_style_context()->add_class("moravin-dropdown-face");
  button_.set_size_request(static_cast<int>(40 * scaleFactor), static_cast<int>(36 * scaleFactor));
  picker_ = Gtk::make_managed<ZQPicker>(&button_, [this](std::function<void()> close) {
    return buildContent(std::move(close));
  });
  button_.signal_clicked().connect([this] {
    // The columns and the footer are managed widgets of the flyout, so the pointers to them are
    // dropped when it closes and the accessors then return null.
    picker_->open([this] {
      hour_ = minute_ = nullptr;
      footer_ = nullptr;
    });
  });
  pack_start(*picker_, false, false);
  label_.set_text(TimePickerRules::buttonText(time_));
}

// A flyout that is open keeps its own localDate_; the new time shows there at the next opening.
void ZQTimePicker::setSelectedTime(const DateTime& time) {
  time_ = time;
  label_.set_text(TimePickerRules::buttonText(time_));
}

Gtk::Widget* ZQTimePicker::buildContent(std::function<void()> close) {
  localDate_ = time_;  // every flyout starts at the picker's current value
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  auto* area = Gtk::make_managed<Gtk::Overlay>();
  // The highlight is the overlay's main child and the columns are laid over it further down.
  area->add(*Gtk::make_managed<PickerHighlight>());
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  row->set_homogeneous(false);
  hour_ = Gtk::make_managed<PickerListColumn>(TimePickerRules::kHourRows, true, localDate_.hour(),
                                              [](int r) { return TimePickerRules::formatHour(r); });
  minute_ = Gtk::make_managed<PickerListColumn>(TimePickerRules::kMinuteRows, true, localDate_.minute(),
                                                [](int r) { return TimePickerRules::formatMinute(r); });
  hour_->setCurrentRow(localDate_.hour());
  minute_->setCurrentRow(localDate_.minute());
  // Each change starts from localDate_, so edits add up: from 09:30, hour 10 gives 10:30, and
  // minute 45 then gives 10:45.
  hour_->onChanged = [this](int r) { handleDateChanged(TimePickerRules::withHour(localDate_, r)); };
  minute_->onChanged = [this](int r) { handleDateChanged(TimePickerRules::withMinute(localDate_, r)); };
  for (PickerListColumn* column : {hour_, minute_}) {
    column->onActivate = [this] {
      // Activating a row clicks the confirm button, so both ways share one path.
      if (footer_) footer_->confirmButton().clicked();
    };
  }
  row->pack_start(*hour_, true, true);
  row->pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL), false, false);
  row->pack_start(*minute_, true, true);
  area->add_overlay(*row);
  content->pack_start(*area, true, true);
  content->pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), false, false);
  // The cast cuts off the fraction: at a scale of 1.25 the 5 becomes 6.
  const int s5 = static_cast<int>(5 * scaleFactor);
  footer_ = Gtk::make_managed<PickerFooter>(
      close,
      [this, close] {
        // Copied before closing, so the report does not depend on what closing does to localDate_.
        const DateTime picked = localDate_;
        if (close) close();  // closed first, then reported
        if (onChanged_) onChanged_(picked);
      },
      PickerFooter::Options{static_cast<int>(70 * scaleFactor), static_cast<int>(24 * scaleFactor), true, s5});
  content->pack_start(*footer_, false, false);
  return content;
}

// Stores the edited value and sets both columns from it, which keeps the rows and localDate_ in
// step whichever column changed.
void ZQTimePicker::handleDateChanged(const DateTime& value) {
  localDate_ = value;
  if (hour_) hour_->setCurrentRow(localDate_.hour());
  if (minute_) minute_->setCurrentRow(localDate_.minute());
}

}  // namespace moravin
