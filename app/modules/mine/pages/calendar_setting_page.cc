/*
 * Builds the calendar settings as four cards whose rows read their current values from the
 * configuration service. A choice that needs more than storing a value goes through the
 * controller, while plain switches and numbers are written straight to the service.
 * followController() ties the page to its controller, and build() makes nothing without one. Two
 * rows open pop-ups instead, a multi-choice list for the break days and a colour picker, and these
 * hand their result to the controller.
 */
#include "modules/mine/pages/calendar_setting_page.h"

#include <cmath>

#include "components/dialog/dialog_util.h"
#include "components/picker/multi_picker_dialog.h"
#include "components/setting/setting_color_click_bar.h"
#include "components/setting/setting_drop_bar.h"
#include "components/setting/setting_multi_drop_bar.h"
#include "components/setting/setting_switch_bar.h"
#include "framework/registry.h"
#include "init/constants.h"
#include "modules/mine/controllers/calendar_setting_controller.h"
#include "res/language/language_service.h"
#include "services/calendar/calendar_config_service.h"

namespace moravin {

namespace {

using Rows = std::vector<Gtk::Widget*>;

}  // namespace

CalendarSettingPage::CalendarSettingPage() {
  followController(controller_, lifetime_);
}

void CalendarSettingPage::build() {
  if (!controller_) return;
  CalendarSettingController& c = *controller_;
  // The row callbacks capture this reference, which means the service object itself and not the
  // local name. The service must therefore outlive the rows, while the locals they need, such as
  // item lists, are captured by value.
  CalendarConfigService& cfg = c.config();
  const auto tr = [](const char* key) { return LanguageService::tr(key); };
  const bool entire = c.isEntire();

  // A drop row reports the index of the chosen item, and this turns it into the number written
  // there: index 2 of {"1", "2", "3"} gives 3. An index outside the list throws from at(), and an
  // item that doesn't start with a number throws from stoi().
  auto number = [](const std::vector<std::string>& items, int index) { return std::stoi(items.at(static_cast<std::size_t>(index))); };

  // Card 1: paging.
  const auto rowItems = CalendarSettingController::numberItems(1, 8);
  const auto passedItems = c.passedWeeksItems();
  // The flags at the end go to addCard() in row order, one for each row. With `entire` true they
  // are {false, true, true, false}, otherwise {false, false, false, true}, so a row added here
  // needs its flag at the same position. The month interval switch gets a handler only when
  // `entire` is true, and a null one otherwise.
  addCard({dropRow(tr("cfgDispMonth"), c.dispMonthItems(), c.getDispMonthString(),
                [this](int i) { if (controller_) controller_->chooseDispMonth(i); }, SettingShape::top),
           dropRow(tr("cfgMaxRow"), rowItems, std::to_string(cfg.maxRow()),
                [this, rowItems, number](int i) { if (controller_) controller_->chooseMaxRow(number(rowItems, i)); },
                SettingShape::square, entire),
           dropRow(tr("cfgPassedWeeks"), passedItems, std::to_string(cfg.passedWeeks()),
                [this, passedItems, number](int i) {
                  if (controller_) controller_->choosePassedWeeks(number(passedItems, i));
                },
                SettingShape::square, entire),
           switchRow(tr("cfgHideMonthInterval"), cfg.hideMonthInterval(),
                  entire ? std::function<void(bool)>([&cfg](bool v) { cfg.hideMonthInterval(v); }) : nullptr,
                  SettingShape::bottom)},
          {false, entire, entire, !entire});

  // Card 2: day text.
  const auto sizeItems = CalendarSettingController::numberItems(10, 20);
  addCard({Gtk::make_managed<SettingColorClickBar>(SettingColorClickBar::Options{
               tr("cfgCalendarTextColor"), cfg.calendarTextColor(), [this] { onCalendarTextColor(); }, SettingShape::top}),
           dropRow(tr("cfgCalendarTextSize"), sizeItems, std::to_string(cfg.calendarTextSize()),
                [&cfg, sizeItems, number](int i) { cfg.calendarTextSize(number(sizeItems, i)); }, SettingShape::square),
           switchRow(tr("cfgCalendarTextBold"), cfg.calendarTextBold(), [&cfg](bool v) { cfg.calendarTextBold(v); },
                  SettingShape::square),
           switchRow(tr("cfgCalendarAutoSize"), cfg.autoSize(), [&cfg](bool v) { cfg.autoSize(v); }, SettingShape::bottom)});

  // Card 3: cell content; lunar, solar terms and holidays only outside "usa".
  const bool chinese = CalendarSettingController::showsChineseRows(LanguageService::getInstance().getZQLanguageCode());
  struct Switch {
    const char* key;
    bool value;
    std::function<void(bool)> set;
    bool shown;
  };
  const Switch switches[] = {
      {"cfgShowWeekNumber", cfg.showWeekNumber(), [&cfg](bool v) { cfg.showWeekNumber(v); }, true},
      {"cfgShowLunar", cfg.showLunar(), [&cfg](bool v) { cfg.showLunar(v); }, chinese},
      {"cfgShow24SolarTerms", cfg.show24SolarTerms(), [&cfg](bool v) { cfg.show24SolarTerms(v); }, chinese},
      {"cfgShowFestival", cfg.showFestival(), [&cfg](bool v) { cfg.showFestival(v); }, true},
      {"cfgShowHoliday", cfg.showHoilday(), [&cfg](bool v) { cfg.showHoilday(v); }, chinese},
      {"cfgShowEventIcon", cfg.showEventIcon(), [&cfg](bool v) { cfg.showEventIcon(v); }, true},
      {"cfgShowTableBorder", cfg.showTableBorder(), [&cfg](bool v) { cfg.showTableBorder(v); }, true},
  };
  // Filtered before any row is made, because shapeAt() needs the final count to choose the first
  // and last shapes. Without the Chinese rows four of the seven switches remain, and the table
  // border becomes index 3 of 4 instead of 6 of 7. The pointers refer to the local array, so they
  // must not be kept after build().
  std::vector<const Switch*> shown;
  for (const Switch& sw : switches) {
    if (sw.shown) shown.push_back(&sw);
  }
  Rows card3;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    card3.push_back(switchRow(tr(shown[i]->key), shown[i]->value, shown[i]->set, SettingBar::shapeAt(i, shown.size())));
  }
  addCard(card3);

  // Card 4: weeks.
  const auto weekItems = c.startDayItems();
  const auto firstWeekItems = CalendarSettingController::numberItems(1, 51);
  SettingMultiDropBar::Options rest;
  rest.title = tr("cfgBreakDayOfWeek");
  rest.value = c.getBreakDaysString();
  // The tapped row is passed along because the list is placed relative to it.
  rest.onTap = [this](Gtk::Widget& row) { onBreakDayOfWeek(row); };
  addCard({dropRow(tr("cfgStartDayOfWeek"), weekItems, c.getStartDayOfWeekString(),
                [this](int i) { if (controller_) controller_->chooseStartDay(i); }, SettingShape::top),
           dropRow(tr("cfgStartWeekNumber"), firstWeekItems, std::to_string(cfg.startWeekNumber()),
                [&cfg, firstWeekItems, number](int i) { cfg.startWeekNumber(number(firstWeekItems, i)); },
                SettingShape::square),
           Gtk::make_managed<SettingMultiDropBar>(rest),
           switchRow(tr("cfgShowBreakDayOfWeek"), cfg.showBreakDayOfWeek(),
                  [&cfg](bool v) { cfg.showBreakDayOfWeek(v); }, SettingShape::bottom)});
}

// Places the break-day list beside the row, in coordinates of the top-level window. It needs a
// realized row with a top-level widget, and gives up quietly when the position can't be worked
// out.
void CalendarSettingPage::onBreakDayOfWeek(Gtk::Widget& row) {
  if (!controller_ || !row.get_realized()) return;
  Gtk::Widget* top = row.get_toplevel();
  int x = 0, y = 0;
  if (!top || !row.translate_coordinates(*top, 0, 0, x, y)) return;
  const double right = x + row.get_allocated_width();
  // Seven day lines of 30 and another 60, all scaled: 270 at a scale factor of 1. This must match
  // the real height of the list, or it will overlap the row or leave a gap.
  const double listHeight = 7 * 30 * scaleFactor + 60 * scaleFactor;
  double listTop = y - listHeight;
  // With no room above the row the list opens below it, inside the window.
  if (listTop < 0) listTop = y + row.get_allocated_height();
  // Keeps the bottom of the list inside the window, and the top at 0 if the window is shorter than
  // the list. At scale 1, a 40 high row at y 100 first gives 100 - 270 = -170, then 140 below the
  // row; a window 360 high limits that to 90.
  listTop = std::min(listTop, std::max(0.0, top->get_allocated_height() - listHeight));
  // The callback gets the controller as an argument instead of capturing the page. The left edge
  // is set 180 scaled units before the row's right edge.
  DialogUtil::showMultiPickerMenu(
      onController<CalendarSettingController, const std::vector<int>&, const std::vector<std::string>&>(
          [](CalendarSettingController& c, const std::vector<int>& selected, const std::vector<std::string>&) {
            c.confirmBreakDays(selected);
          }),
      MultiPickerDialog::translated(CalendarSettingController::weekNameKeys()), controller_->breakDayPositions(),
      right - 180 * scaleFactor, listTop);
}

void CalendarSettingPage::onCalendarTextColor() {
  if (!controller_) return;
  // The colour is optional and is passed on even when empty, so chooseTextColor() has to deal with
  // a picker that returns none.
  DialogUtil::showColorPickerDialog(
      onController<CalendarSettingController, std::optional<Color>>(
          [](CalendarSettingController& c, std::optional<Color> color) { c.chooseTextColor(color); }),
      controller_->config().calendarTextColor());
}

}  // namespace moravin
