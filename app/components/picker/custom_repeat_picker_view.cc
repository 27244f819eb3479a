/*
 * Edits a repeat rule through a model and keeps the widgets in step with it. Every change to the
 * interval, unit or weekdays ends in refresh, which shows or hides the weekday chooser and
 * rewrites the summary from model_. The caller's data is touched only on confirm, when the model's
 * current values are handed over. The chooser is created the first time the unit is weeks and then
 * kept.
 */
#include "components/picker/custom_repeat_picker_view.h"

#include "components/picker/picker_dialog_header.h"
#include "init/constants.h"
#include "res/language/language_service.h"

namespace moravin {

// `selecteds` holds list rows, not values: first the interval's row, then the unit's.
CustomRepeatPickerView::CustomRepeatPickerView(std::array<int, 2> selecteds, std::vector<EWeek> weeks,
                                               OnConfirm onConfirm, std::function<void()> onClose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), model_(selecteds, std::move(weeks)), onConfirm_(std::move(onConfirm)) {
  pack_start(*PickerDialogHeader::translated("notifyRecurrenceCustom", scaledPxTruncated(46)),
             false, false);
  summary_.get_style_context()->add_class("textBody16");
  summary_.set_line_wrap(true);
  summary_.set_justify(Gtk::JUSTIFY_CENTER);
  summary_.set_margin_start(scaledPxTruncated(20));
  summary_.set_margin_end(scaledPxTruncated(20));
  summary_.set_margin_top(scaledPxTruncated(15));
  summary_.set_margin_bottom(scaledPxTruncated(10));
  pack_start(summary_, false, false);

  std::vector<std::string> intervals;
  // Row 0 reads "1", so an interval of 3 is row 2. The entries are bare digits and therefore need
  // no work in retranslate.
  for (int i = 1; i <= CustomRepeatModel::kIntervals; ++i) intervals.push_back(std::to_string(i));
  interval_ = Gtk::make_managed<DropDownButton>(intervals, selecteds[0],
                                                DropDownButton::Options{scaledPxTruncated(80), scaledPxTruncated(36)});
  unit_ = Gtk::make_managed<DropDownButton>(unitTexts(), selecteds[1], DropDownButton::Options{scaledPxTruncated(100), scaledPxTruncated(36)});
  interval_->onChanged = [this](int i) {
    // The model is updated first because refresh reads everything from it.
    model_.setInterval(i);
    refresh();
  };
  unit_->onChanged = [this](int i) {
    model_.setUnit(i);
    refresh();
  };
  auto* choices = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaledPxTruncated(20));
  choices->set_halign(Gtk::ALIGN_CENTER);
  choices->set_margin_start(scaledPxTruncated(20));
  choices->set_margin_end(scaledPxTruncated(20));
  choices->set_margin_top(scaledPxTruncated(15));
  choices->set_margin_bottom(scaledPxTruncated(10));
  choices->pack_start(*interval_, false, false);
  choices->pack_start(*unit_, false, false);
  pack_start(*choices, false, false);

  // The weekday area takes the card's height left over (about 120 on a 320-high card)
  // rather than a fixed 120: with taller fonts a fixed height pushed the footer's buttons
  // past the card's bottom edge.
  weekArea_.set_margin_start(scaledPxTruncated(20));
  weekArea_.set_margin_end(scaledPxTruncated(20));
  weekArea_.set_margin_top(scaledPxTruncated(10));
  weekArea_.set_margin_bottom(scaledPxTruncated(10));
  pack_start(weekArea_, true, true);

  footer_ = Gtk::make_managed<PickerFooter>(
      onClose,
      [this, onClose] {
        // The edited copies reach the caller; the dialog closes on the next turn.
        if (onConfirm_) onConfirm_(model_.selecteds(), model_.weeks());
        // onClose may be empty, in which case confirm only reports.
        if (onClose) onClose();
      },
      PickerFooter::Options{scaledPxTruncated(80), scaledPxTruncated(28)});
  footer_->set_margin_start(scaledPxTruncated(26));
  footer_->set_margin_end(scaledPxTruncated(26));
  footer_->set_valign(Gtk::ALIGN_END);
  pack_end(*footer_, false, false);
  // The open lists leave the buttons visible.
  interval_->setKeepClear(footer_);
  unit_->setKeepClear(footer_);
  // Needed once here so the summary is filled and a rule that starts out weekly shows its chooser;
  // both drop-downs and the model must exist by now.
  refresh();
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] { retranslate(); }));
}

std::vector<std::string> CustomRepeatPickerView::unitTexts() {
  std::vector<std::string> units;
  // The order of the keys fixes the row numbers that setUnit receives, so reordering them changes
  // what a stored row means.
  for (const char* key : CustomRepeatModel::kUnitKeys) units.push_back(LanguageService::tr(key));
  return units;
}

void CustomRepeatPickerView::retranslate() {
  unit_->setEntries(unitTexts(), unit_->selected());
  // A hidden chooser is retranslated too, so it has the right language when it comes back.
  if (weekPicker_) weekPicker_->retranslate();
  refresh();
}

void CustomRepeatPickerView::refresh() {
  if (model_.isWeekly() && !weekPicker_) {
    // The list given to the callback is ignored, since refresh takes the state from model_.
    weekPicker_ = Gtk::make_managed<WeekPickerView>(model_, [this](const std::vector<EWeek>&) { refresh(); });
    weekArea_.pack_start(*weekPicker_, false, false);
  }
  // Kept while hidden: the chosen weekdays stay when the unit changes away and back.
  if (weekPicker_) {
    // While the flag is set, a show_all on the dialog cannot reveal the hidden chooser. It has to
    // be cleared before the show_all below, which would otherwise do nothing.
    weekPicker_->set_no_show_all(!model_.isWeekly());
    if (model_.isWeekly()) {
      weekPicker_->show_all();
    } else {
      weekPicker_->hide();
    }
  }
  summary_.set_text(model_.titleTips([](std::string_view key) { return LanguageService::tr(key); }));
}

}  // namespace moravin
