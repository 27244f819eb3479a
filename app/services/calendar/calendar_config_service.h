// The calendar, cell and desktop-widget settings: each read from the key-value store at
// every call (its default when absent, unreadable or out of range), written back by its
// setter, which notifies this service's listeners (update()). Grid settings are pushed to
// the engine before they are stored, and all of them at engine start (initConfig). Keeps
// no settings in memory. Registered once at start-up; UI thread.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/controller.h"
#include "framework/registry.h"
#include "orlenta/orlenta.h"
#include "utils/color.h"
#include "services/calendar/model/e_disp_month.h"
#include "services/calendar/model/e_view_mode.h"
#include "utils/date_util/e_calendar_week.h"

namespace moravin {

class CalendarConfigService final : public Controller, public Registered<CalendarConfigService> {
 public:
  using Json = nlohmann::ordered_json;

  static constexpr const char* kDispMonth = "calendar_disp_month";
  static constexpr const char* kMaxRow = "calendar_max_row";
  static constexpr const char* kPassedWeeks = "calendar_passed_weeks";
  static constexpr const char* kStartDayOfWeek = "calendar_start_day_of_week";
  static constexpr const char* kStartWeekNumber = "calendar_start_weeknumber";
  static constexpr const char* kShowBreakDayOfWeek = "calendar_show_break_day_of_week";
  static constexpr const char* kBreakDayOfWeekPrefix = "calendar_break_day_of_week_";  // + 1..7
  static constexpr const char* kShowLunar = "calendar_show_lunar";
  static constexpr const char* kShow24SolarTerms = "calendar_show_24solarterms";
  static constexpr const char* kShowFestival = "calendar_show_festival";
  static constexpr const char* kShowHoliday = "calendar_show_holiday";
  static constexpr const char* kShowWeekNumber = "calendar_show_weeknumber";
  static constexpr const char* kAutoSize = "calendar_auto_size";
  static constexpr const char* kShowTableBorder = "calendar_show_table_border";
  static constexpr const char* kShowEventIcon = "calendar_show_event_icon";
  static constexpr const char* kHideMonthInterval = "calendar_hide_month_interval";
  static constexpr const char* kCalendarTextSize = "calendar_text_size";
  static constexpr const char* kCalendarTextColor = "calendar_text_color";
  static constexpr const char* kCalendarTextBold = "keyCalendarTextBold";
  static constexpr const char* kViewMode = "calendar_view_mode";
  static constexpr const char* kListSortDown = "calendar_list_sort_down";
  static constexpr const char* kCellTextSize = "cell_text_size";
  static constexpr const char* kCellTextColor = "cell_text_color";
  static constexpr const char* kCellFullDisplay = "cell_full_display";
  static constexpr const char* kCellShowIndex = "cell_show_index";
  static constexpr const char* kCellTodoMode = "cell_todo_mode";
  static constexpr const char* kCellCompleteSort = "cell_complete_sort";
  static constexpr const char* kCellCompleteTone = "cell_complete_tone";
  static constexpr const char* kCellCompleteToneSound = "cell_complete_tone_sound";
  static constexpr const char* kCellAutoFocus = "cell_auto_focus";
  static constexpr const char* kCellTaskAutoDelay = "cell_task_auto_delay";
  static constexpr const char* kNotifyPlayAlarm = "notify_play_alarm";
  static constexpr const char* kAutoImportSyscal = "auto_import_syscal";
  static constexpr const char* kWidgetTodayBgOpacity = "widget_today_bg_opacity";
  static constexpr const char* kWidgetTodayTextColor = "widget_today_text_color";
  static constexpr const char* kWidgetTodayBgColor = "widget_today_bg_color";
  static constexpr const char* kWidgetWeekBgOpacity = "widget_week_bg_opacity";
  static constexpr const char* kWidgetWeekPrimaryColor = "widget_week_primary_color";
  static constexpr const char* kWidgetWeekTextColor = "widget_week_text_color";
  static constexpr const char* kWidgetWeekBgColor = "widget_week_bg_color";
  static constexpr const char* kWidgetCalendarBgOpacity = "widget_calendar_bg_opacity";
  static constexpr const char* kWidgetCalendarPrimaryColor = "widget_calendar_primary_color";
  static constexpr const char* kWidgetCalendarTextColor = "widget_calendar_text_color";
  static constexpr const char* kWidgetCalendarBgColor = "widget_calendar_bg_color";

  // Ranges a stored value is clamped into: the grid never has fewer than one row nor
  // more than the engine builds; the text sizes are those the settings pages offer.
  static constexpr int kMinMaxRow = 1;
  static constexpr int kMaxMaxRow = Orlenta::kMaxRows;
  static constexpr int kMinCalendarTextSize = 10;
  static constexpr int kMaxCalendarTextSize = 20;
  static constexpr int kMinCellTextSize = 8;
  static constexpr int kMaxCellTextSize = 20;

  explicit CalendarConfigService(Orlenta& engine = Orlenta::shared());

  // --- Grid settings; their setters push to the engine first, then store. A setter whose
  // engine call fails stores nothing and returns false (logged). ---
  [[nodiscard]] EDispMonth dipsMonth() const;
  bool dipsMonth(EDispMonth value);
  [[nodiscard]] int maxRow() const;  // 1..50
  bool maxRow(int value);
  [[nodiscard]] int passedWeeks() const;  // never negative
  bool passedWeeks(int value);
  // Default: sunday for "usa" and "kor", else monday.
  [[nodiscard]] ECalendarWeek startDayOfWeek() const;
  bool startDayOfWeek(ECalendarWeek value);
  [[nodiscard]] int startWeekNumber() const;
  bool startWeekNumber(int value);
  [[nodiscard]] bool showBreakDayOfWeek() const;
  bool showBreakDayOfWeek(bool value);
  // The stored rest-day flag of `week`; saturday and sunday rest by default.
  [[nodiscard]] bool isBreakDayOfWeek(ECalendarWeek week) const;
  // Sends the rest-day flag of `week` to the engine, then stores it (and notifies).
  bool breakDayOfWeek(ECalendarWeek week, bool value);
  // The values (1-7) of the weekdays that are not rest days, Monday to Sunday.
  [[nodiscard]] std::vector<int> getWorkdays() const;

  // --- Cell texts and grid look ---
  [[nodiscard]] bool showLunar() const;
  void showLunar(bool value);
  [[nodiscard]] bool show24SolarTerms() const;
  void show24SolarTerms(bool value);
  [[nodiscard]] bool showFestival() const;
  void showFestival(bool value);
  [[nodiscard]] bool showHoilday() const;
  void showHoilday(bool value);
  [[nodiscard]] bool showWeekNumber() const;
  void showWeekNumber(bool value);
  [[nodiscard]] bool autoSize() const;
  void autoSize(bool value);
  [[nodiscard]] bool showTableBorder() const;
  void showTableBorder(bool value);
  [[nodiscard]] bool showEventIcon() const;
  void showEventIcon(bool value);
  [[nodiscard]] bool hideMonthInterval() const;
  void hideMonthInterval(bool value);
  [[nodiscard]] int calendarTextSize() const;  // 10..20
  void calendarTextSize(int value);
  [[nodiscard]] Color calendarTextColor() const;  // theme "textCalendar" when unset
  void calendarTextColor(std::optional<Color> value);
  [[nodiscard]] bool calendarTextBold() const;
  void calendarTextBold(bool value);
  [[nodiscard]] EViewMode viewMode() const;
  void viewMode(EViewMode value);
  [[nodiscard]] bool listSortDown() const;
  void listSortDown(bool value);

  // --- Day items ---
  [[nodiscard]] int cellTextSize() const;  // 8..20
  void cellTextSize(int value);
  [[nodiscard]] Color cellTextColor() const;  // theme "textCalendar" when unset
  void cellTextColor(std::optional<Color> value);
  [[nodiscard]] bool cellFullDisplay() const;
  void cellFullDisplay(bool value);
  [[nodiscard]] bool cellShowIndex() const;
  void cellShowIndex(bool value);
  [[nodiscard]] bool cellTodoMode() const;
  void cellTodoMode(bool value);
  [[nodiscard]] bool cellCompleteSort() const;
  void cellCompleteSort(bool value);
  [[nodiscard]] bool cellCompleteTone() const;
  void cellCompleteTone(bool value);
  [[nodiscard]] std::string cellCompleteToneSound() const;
  void cellCompleteToneSound(const std::string& value);
  [[nodiscard]] bool cellAutoFocus() const;
  [[nodiscard]] bool cellTaskAutoDelay() const;
  void cellTaskAutoDelay(bool value);
  [[nodiscard]] bool notifyPlayAlarm() const;
  void notifyPlayAlarm(bool value);
  [[nodiscard]] bool autoImportSyscal() const;
  void autoImportSyscal(bool value);

  // --- Desktop widgets; opacities are clamped to 0..1 ---
  [[nodiscard]] double widgetTodayBgOpacity() const;
  void widgetTodayBgOpacity(double value);
  [[nodiscard]] Color widgetTodayTextColor() const;
  void widgetTodayTextColor(std::optional<Color> value);
  [[nodiscard]] Color widgetTodayBgColor() const;
  void widgetTodayBgColor(std::optional<Color> value);
  [[nodiscard]] double widgetWeekBgOpacity() const;
  void widgetWeekBgOpacity(double value);
  [[nodiscard]] Color widgetWeekPrimaryColor() const;
  void widgetWeekPrimaryColor(std::optional<Color> value);
  [[nodiscard]] Color widgetWeekTextColor() const;
  void widgetWeekTextColor(std::optional<Color> value);
  [[nodiscard]] Color widgetWeekBgColor() const;
  void widgetWeekBgColor(std::optional<Color> value);
  [[nodiscard]] double widgetCalendarBgOpacity() const;
  void widgetCalendarBgOpacity(double value);
  [[nodiscard]] Color widgetCalendarPrimaryColor() const;
  void widgetCalendarPrimaryColor(std::optional<Color> value);
  [[nodiscard]] Color widgetCalendarTextColor() const;
  void widgetCalendarTextColor(std::optional<Color> value);
  [[nodiscard]] Color widgetCalendarBgColor() const;
  void widgetCalendarBgColor(std::optional<Color> value);

  // "[showLunar-show24SolarTerms-showFestival-showHoilday-showWeekNumber]", each "true" or
  // "false": the display options that enter a cell's texts.
  [[nodiscard]] std::string getConfigKey() const;

  // Pushes every grid setting to the engine in a fixed order. False (with `error`) when
  // the engine cannot be reached; the pushes before the failure stay.
  bool initConfig(std::string* error = nullptr);
  // Sends the week-number rule of the language in force: weeks from 1 January in
  // Simplified Chinese, ISO weeks in the others. The engine keeps the rule it was given
  // through a language switch, so it is sent for every language. Throws OrlentaError.
  void pushWeekNumberRule();

  // Applies a settings map handed over by a host, key by key through the setters (an
  // absent or null key takes its default). Stops with false (and `error`) at the first
  // value of another type or an enum number without a member; what was applied stays.
  bool parseFromNativeJson(const Json& map, std::string* error = nullptr);

  // Stores `value` under `key` and notifies this service's listeners.
  void _spSet(const std::string& key, Json value);

  // The weekday the grid starts on when none is stored, for a product language code.
  [[nodiscard]] static ECalendarWeek defaultStartDayOfWeek(std::string_view languageCode);
  [[nodiscard]] static std::string breakDayKey(ECalendarWeek week);

 private:
  [[nodiscard]] bool readBool(const char* key, bool fallback) const;
  [[nodiscard]] int readInt(const char* key, int fallback) const;
  [[nodiscard]] int readClamped(const char* key, int fallback, int low, int high) const;
  [[nodiscard]] double readOpacity(const char* key) const;
  [[nodiscard]] Color readColor(const char* key, const char* themeName) const;
  void writeColor(const char* key, std::optional<Color> value);
  // Runs an engine push; logs and returns false when the engine cannot be reached.
  template <class F>
  bool push(const char* what, F&& call);

  Orlenta& engine_;
};

}  // namespace moravin
