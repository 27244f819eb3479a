// The calendar settings page's rules: the texts of its rows, which rows are enabled or
// shown, the options of its menus and what each choice writes through the calendar
// settings service. Every write notifies the service; the page is told to rebuild once per
// main-loop turn however many keys a choice wrote. No GTK. UI thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/controller.h"
#include "utils/color.h"

namespace moravin {

class CalendarConfigService;

class CalendarSettingController final : public Controller {
 public:
  explicit CalendarSettingController(CalendarConfigService& config);

  // "Entire months" or "Floating months" (fixing is shown, and was stored, as entire).
  [[nodiscard]] std::string getDispMonthString() const;
  [[nodiscard]] std::string getStartDayOfWeekString() const;
  // Short names of the rest days joined by "," ("Sat,Sun"), empty for none.
  [[nodiscard]] std::string getBreakDaysString() const;

  [[nodiscard]] bool isEntire() const;
  // Rows hidden for the "usa" language code (lunar, solar terms, holidays).
  [[nodiscard]] static bool showsChineseRows(const std::string& languageCode) { return languageCode != "usa"; }

  [[nodiscard]] std::vector<std::string> dispMonthItems() const;
  [[nodiscard]] static std::vector<std::string> numberItems(int from, int to);
  [[nodiscard]] std::vector<std::string> passedWeeksItems() const;
  [[nodiscard]] std::vector<std::string> startDayItems() const;
  // The seven full weekday names, Monday first, and the positions of the rest days.
  [[nodiscard]] std::vector<std::string> weekNames() const;
  // The translation keys of the week names, in the order of weekNames().
  [[nodiscard]] static std::vector<std::string> weekNameKeys();
  [[nodiscard]] std::vector<int> breakDayPositions() const;

  void chooseDispMonth(int index);     // 0 entire, 1 floating
  void chooseMaxRow(int rows);         // also clamps the passed weeks
  void choosePassedWeeks(int weeks);
  void chooseStartDay(int index);      // 0 Monday .. 6 Sunday
  // The rest days at these positions (Monday 0), each of the seven sent and stored.
  void confirmBreakDays(const std::vector<int>& positions);
  // None (the palette's default) stores "", which reads as the theme's colour.
  void chooseTextColor(std::optional<Color> color);

  [[nodiscard]] CalendarConfigService& config() { return config_; }

 protected:
  void onInit() override;
  void onClose() override;

 private:
  CalendarConfigService& config_;
  bool pending_ = false;
};

}  // namespace moravin
