/*
 * Translates between the calendar settings page and the calendar configuration. The configuration
 * holds the values: getters turn them into translated texts, list items and positions, and the
 * choose methods write the picked index or number back. A write comes back as a signal, which is
 * what rebuilds the page, so the choose methods don't call update() themselves. List order and
 * index handling must stay in step, since only positions travel between page and controller.
 */
#include "modules/mine/controllers/calendar_setting_controller.h"

#include <algorithm>

#include "res/language/language_service.h"
#include "services/calendar/calendar_config_service.h"

namespace moravin {

namespace {

// Monday first, and the rest of the code expects the enum values to run from 1 to 7 in this order:
// label keys use the value itself, list positions the value minus one.
constexpr ECalendarWeek kWeek[] = {ECalendarWeek::monday,   ECalendarWeek::tuesday, ECalendarWeek::wednesday,
                                   ECalendarWeek::thursday, ECalendarWeek::friday,  ECalendarWeek::saturday,
                                   ECalendarWeek::sunday};

}  // namespace

// Held by reference, so the configuration service has to outlive this controller.
CalendarSettingController::CalendarSettingController(CalendarConfigService& config) : config_(config) {}

void CalendarSettingController::onInit() {
  // A stored fixing mode is rewritten here, once, rather than inside the page's build:
  // the write notifies, and a build that rebuilds itself from within would loop.
  if (config_.dipsMonth() == EDispMonth::fixing) config_.dipsMonth(EDispMonth::entire);
  // Connected after the rewrite above, so that write doesn't trigger a rebuild of its own.
  lifetime().add(config_.signalUpdate().connect([this] {
    // A rest-day confirm writes seven keys: one rebuild on the next turn is enough.
    if (pending_) return;
    pending_ = true;
    lifetime().idle([this] {
      // Cleared before update(), so a change made during the rebuild schedules another one instead
      // of being lost.
      pending_ = false;
      update();
    });
  }));
}

// The signal handler and the idle step both hold this, so they are dropped as the page closes.
void CalendarSettingController::onClose() { lifetime().clear(); }

// Tests against floating, so a mode of fixing also counts as entire.
bool CalendarSettingController::isEntire() const { return config_.dipsMonth() != EDispMonth::floating; }

std::string CalendarSettingController::getDispMonthString() const {
  return LanguageService::tr(isEntire() ? "cfgEntireMonth" : "cfgFloatMonth");
}

std::string CalendarSettingController::getStartDayOfWeekString() const {
  return LanguageService::tr("calFullWeek" + std::to_string(static_cast<int>(config_.startDayOfWeek())));
}

// Follows the order of kWeek, whatever order the days were picked in, with a comma and no space
// between names; empty when no day is a rest day.
std::string CalendarSettingController::getBreakDaysString() const {
  std::string out;
  for (ECalendarWeek w : kWeek) {
    if (!config_.isBreakDayOfWeek(w)) continue;
    if (!out.empty()) out += ",";
    out += LanguageService::tr("calWeek" + std::to_string(static_cast<int>(w)));
  }
  return out;
}

// The order is a contract with chooseDispMonth, which takes index 0 as entire and any other as
// floating.
std::vector<std::string> CalendarSettingController::dispMonthItems() const {
  return {LanguageService::tr("cfgEntireMonth"), LanguageService::tr("cfgFloatMonth")};
}

// Both ends are included, and from greater than to gives an empty list.
std::vector<std::string> CalendarSettingController::numberItems(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) out.push_back(std::to_string(i));
  return out;
}

// At least two rows are kept out of the choice: 6 rows offer 0 to 4. With 2 rows or fewer the
// clamp leaves the single item "0".
std::vector<std::string> CalendarSettingController::passedWeeksItems() const {
  return numberItems(0, std::max(0, config_.maxRow() - 2));
}

std::vector<std::string> CalendarSettingController::startDayItems() const { return weekNames(); }

std::vector<std::string> CalendarSettingController::weekNameKeys() {
  std::vector<std::string> out;
  for (int i = 1; i <= 7; ++i) out.push_back("calFullWeek" + std::to_string(i));
  return out;
}

std::vector<std::string> CalendarSettingController::weekNames() const {
  std::vector<std::string> out;
  for (const std::string& key : weekNameKeys()) out.push_back(LanguageService::tr(key));
  return out;
}

// Zero-based positions in the week list, the form confirmBreakDays takes back: Saturday and Sunday
// give 5 and 6.
std::vector<int> CalendarSettingController::breakDayPositions() const {
  std::vector<int> out;
  for (ECalendarWeek w : kWeek) {
    if (config_.isBreakDayOfWeek(w)) out.push_back(static_cast<int>(w) - 1);
  }
  return out;
}

void CalendarSettingController::chooseDispMonth(int index) {
  config_.dipsMonth(index == 0 ? EDispMonth::entire : EDispMonth::floating);
}

// Lowers the past weeks when the new row count no longer allows them: with 3 past weeks, choosing
// 4 rows sets them to 2. If the row count isn't accepted, they stay untouched.
void CalendarSettingController::chooseMaxRow(int rows) {
  if (!config_.maxRow(rows)) return;
  const int most = std::max(0, rows - 2);
  if (config_.passedWeeks() > most) config_.passedWeeks(most);
}

void CalendarSettingController::choosePassedWeeks(int weeks) { config_.passedWeeks(weeks); }

void CalendarSettingController::chooseStartDay(int index) {
  // Guards the array access below; an index outside the seven days changes nothing.
  if (index < 0 || index > 6) return;
  config_.startDayOfWeek(kWeek[index]);
}

// Writes all seven days, not just the picked ones, so a day that was unticked is cleared. An empty
// list leaves no rest days, and positions outside 0 to 6 match nothing.
void CalendarSettingController::confirmBreakDays(const std::vector<int>& positions) {
  for (ECalendarWeek w : kWeek) {
    const bool rest = std::find(positions.begin(), positions.end(), static_cast<int>(w) - 1) != positions.end();
    config_.breakDayOfWeek(w, rest);
  }
}

void CalendarSettingController::chooseTextColor(std::optional<Color> color) { config_.calendarTextColor(color); }

}  // namespace moravin
