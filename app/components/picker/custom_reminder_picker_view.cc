#include "components/picker/custom_reminder_picker_view.h"

#include <fmt/format.h>

#include "components/picker/picker_dialog_header.h"
#include "init/constants.h"
#include "res/language/language_service.h"

namespace moravin {

namespace {

int scaled(double v) { return static_cast<int>(v * scaleFactor); }

}  // namespace

CustomReminderPickerView::CustomReminderPickerView(std::array<int, 3> selecteds, OnConfirm onConfirm,
                                                   std::function<void()> onClose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), selecteds_(selecteds) {
  pack_start(*Gtk::make_managed<PickerDialogHeader>(LanguageService::tr("notifyRecurrenceCustom"), scaled(46)),
             false, false);
  std::vector<std::string> days{LanguageService::tr("notifyToday")};
  for (int i = 1; i <= 30; ++i) days.push_back(LanguageService::tr("notifyAdvance", i));
  std::vector<std::string> hours, minutes;
  const std::string h = LanguageService::tr("pickerHour"), m = LanguageService::tr("pickerMinute");
  for (int i = 0; i < 24; ++i) hours.push_back(fmt::format("{:02d}", i) + h);
  for (int i = 0; i < 60; ++i) minutes.push_back(fmt::format("{:02d}", i) + m);
  days_ = Gtk::make_managed<DropDownButton>(days, selecteds[0], DropDownButton::Options{scaled(200), scaled(36)});
  hour_ = Gtk::make_managed<DropDownButton>(hours, selecteds[1], DropDownButton::Options{scaled(90), scaled(36)});
  minute_ = Gtk::make_managed<DropDownButton>(minutes, selecteds[2], DropDownButton::Options{scaled(90), scaled(36)});
  days_->onChanged = [this](int i) { selecteds_[0] = i; };
  hour_->onChanged = [this](int i) { selecteds_[1] = i; };
  minute_->onChanged = [this](int i) { selecteds_[2] = i; };

  auto* area = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, scaled(20));
  area->set_margin_start(scaled(20));
  area->set_margin_end(scaled(20));
  area->set_margin_top(scaled(15));
  area->set_margin_bottom(scaled(10));
  days_->set_halign(Gtk::ALIGN_CENTER);
  area->pack_start(*days_, false, false);
  auto* time = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaled(20));
  time->set_halign(Gtk::ALIGN_CENTER);
  time->pack_start(*hour_, false, false);
  time->pack_start(*minute_, false, false);
  area->pack_start(*time, false, false);
  pack_start(*area, false, false);

  footer_ = Gtk::make_managed<PickerFooter>(
      onClose,
      [this, onClose, onConfirm = std::move(onConfirm)] {
        if (onConfirm) onConfirm(selecteds_[0], selecteds_[1], selecteds_[2]);
        if (onClose) onClose();
      },
      PickerFooter::Options{scaled(80), scaled(28)});
  footer_->set_margin_start(scaled(26));
  footer_->set_margin_end(scaled(26));
  footer_->set_margin_top(scaled(20));
  pack_start(*footer_, false, false);
}

}  // namespace moravin
