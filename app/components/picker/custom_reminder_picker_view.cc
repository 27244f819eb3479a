/*
 * Lets the user choose a reminder's day offset, hour and minute from three lists whose row numbers
 * are the values themselves. Each list writes its row into one slot of selecteds_, and confirm
 * passes the three slots on before it closes. Since rows and values coincide, a language switch
 * only has to replace the texts and can keep the selected rows.
 */
#include "components/picker/custom_reminder_picker_view.h"

#include <fmt/format.h>

#include "components/picker/picker_dialog_header.h"
#include "init/constants.h"
#include "res/language/count_key.h"
#include "res/language/language_service.h"

namespace moravin {

namespace {


// Today, then 1 .. 30 days in advance.
std::vector<std::string> dayTexts() {
  // Row 0 is today and row 5 is five days in advance, 31 rows in all, so no conversion is needed
  // between row and value.
  std::vector<std::string> days{LanguageService::tr("notifyToday")};
  // The count is used twice: to choose the text's key and as the number put into that text.
  for (int i = 1; i <= 30; ++i) days.push_back(LanguageService::tr(countKey("notifyAdvance", {i}), i));
  return days;
}

// 00 .. count - 1, each followed by the unit's text.
std::vector<std::string> numberTexts(int count, std::string_view unitKey) {
  const std::string unit = LanguageService::tr(unitKey);
  std::vector<std::string> out;
  // The number 7 becomes "07" with the unit straight after it; any space between them has to come
  // from the unit's text.
  for (int i = 0; i < count; ++i) out.push_back(fmt::format("{:02d}", i) + unit);
  return out;
}

}  // namespace

// `selecteds` holds days, hour and minute in that order. They go to the lists unchecked, so
// callers should keep them within 0..30, 0..23 and 0..59.
CustomReminderPickerView::CustomReminderPickerView(std::array<int, 3> selecteds, OnConfirm onConfirm,
                                                   std::function<void()> onClose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), selecteds_(selecteds) {
  pack_start(*PickerDialogHeader::translated("notifyRecurrenceCustom", scaledPxTruncated(46)),
             false, false);
  days_ = Gtk::make_managed<DropDownButton>(dayTexts(), selecteds[0],
                                            DropDownButton::Options{scaledPxTruncated(200), scaledPxTruncated(36)});
  hour_ = Gtk::make_managed<DropDownButton>(numberTexts(24, "pickerHour"), selecteds[1],
                                            DropDownButton::Options{scaledPxTruncated(90), scaledPxTruncated(36)});
  minute_ = Gtk::make_managed<DropDownButton>(numberTexts(60, "pickerMinute"), selecteds[2],
                                              DropDownButton::Options{scaledPxTruncated(90), scaledPxTruncated(36)});
  // The slots start with the caller's values, so a list that is never touched still reports its
  // initial one.
  days_->onChanged = [this](int i) { selecteds_[0] = i; };
  hour_->onChanged = [this](int i) { selecteds_[1] = i; };
  minute_->onChanged = [this](int i) { selecteds_[2] = i; };

  auto* area = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, scaledPxTruncated(20));
  area->set_margin_start(scaledPxTruncated(20));
  area->set_margin_end(scaledPxTruncated(20));
  area->set_margin_top(scaledPxTruncated(15));
  area->set_margin_bottom(scaledPxTruncated(10));
  days_->set_halign(Gtk::ALIGN_CENTER);
  area->pack_start(*days_, false, false);
  auto* time = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaledPxTruncated(20));
  time->set_halign(Gtk::ALIGN_CENTER);
  time->pack_start(*hour_, false, false);
  time->pack_start(*minute_, false, false);
  area->pack_start(*time, false, false);
  pack_start(*area, false, false);

  footer_ = Gtk::make_managed<PickerFooter>(
      onClose,
      [this, onClose, onConfirm = std::move(onConfirm)] {
        // The values are reported while the view is still open; closing comes last because it may
        // end this view.
        if (onConfirm) onConfirm(selecteds_[0], selecteds_[1], selecteds_[2]);
        if (onClose) onClose();
      },
      PickerFooter::Options{scaledPxTruncated(80), scaledPxTruncated(28)});
  footer_->set_margin_start(scaledPxTruncated(26));
  footer_->set_margin_end(scaledPxTruncated(26));
  footer_->set_margin_top(scaledPxTruncated(20));
  pack_start(*footer_, false, false);
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] { retranslate(); }));
}

// The counts must match those in the constructor, or a kept row could point at another value or
// past the end.
void CustomReminderPickerView::retranslate() {
  days_->setEntries(dayTexts(), days_->selected());
  hour_->setEntries(numberTexts(24, "pickerHour"), hour_->selected());
  minute_->setEntries(numberTexts(60, "pickerMinute"), minute_->selected());
}

}  // namespace moravin
