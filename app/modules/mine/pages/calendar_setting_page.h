// The calendar settings ("/calendarset"): paging, day text, cell content and weeks, four
// cards of rows built from CalendarSettingController and rebuilt on its every update.
// UI thread.
#pragma once

#include "framework/lifetime.h"
#include "modules/mine/views/setting_scroll_page.h"

namespace moravin {

class CalendarSettingController;

class CalendarSettingPage final : public SettingScrollPage {
 public:
  CalendarSettingPage();

 protected:
  void build() override;

 private:
  void onBreakDayOfWeek(Gtk::Widget& row);
  void onCalendarTextColor();
  CalendarSettingController* controller_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace moravin
