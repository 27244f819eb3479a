/*
 * Holds the calendar's settings in the key-value store and keeps the grid engine in step with
 * those it needs. A setter for a grid option calls the engine first and stores the value only when
 * that worked; the stored-only ones just write and notify. Getters go back to the store on each
 * call, and where they replace an unusable value they do so in the result, not in the store. At
 * start initConfig sends the stored options to the engine, and parseFromNativeJson imports a
 * settings map with the same push-then-store order.
 */
#include "services/calendar/calendar_config_service.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

#include "res/language/language_service.h"
#include "res/theme/zq_colors.h"
#include "services/calendar/model/calendar_week.h"
#include "services/launch/launch_service.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/log_topic.h"
#include "utils/logger.h"

namespace moravin {
namespace {


// A bad stored value is read on every build of every cell; say so once per key.
void warnOnce(const std::string& key, const std::string& what) {
  static std::mutex mutex;
  static std::set<std::string> warned;
  std::lock_guard lock(mutex);
  // insert reports true only for a key not seen before. The value is not part of the key, so a
  // second, different bad value under it stays silent.
  if (warned.insert(key).second) Logger::warning(log_topic::kCalendar, "setting \"{}\": {}", key, what);
}

PrefBox& box() { return SharedPref::box(); }

std::string currentLanguageCode() { return LanguageService::getInstance().getZQLanguageCode(); }

}  // namespace

CalendarConfigService::CalendarConfigService(Orlenta& engine) : engine_(engine) {}

// --- store access ---

bool CalendarConfigService::readBool(const char* key, bool fallback) const { return box().getOr<bool>(key, fallback); }

int CalendarConfigService::readInt(const char* key, int fallback) const { return box().getOr<int>(key, fallback); }

// The result is corrected but the stored number is left as it is: passedWeeks stored as -2 reads
// as 0 on each call, with one warning.
int CalendarConfigService::readClamped(const char* key, int fallback, int low, int high) const {
  const int value = readInt(key, fallback);
  if (value >= low && value <= high) return value;
  warnOnce(key, "stored " + std::to_string(value) + " is outside " + std::to_string(low) + ".." +
                    std::to_string(high) + ", clamped");
  return std::clamp(value, low, high);
}

double CalendarConfigService::readOpacity(const char* key) const {
  constexpr double kDefaultOpacity = 0.9;
  const double value = box().getOr<double>(key, kDefaultOpacity);
  if (value >= 0.0 && value <= 1.0) return value;
  warnOnce(key, "stored opacity is outside 0..1, clamped");
  // std::clamp would not do here: its comparisons are false for a NaN, which would come back
  // unchanged. A stored 1.4 reads as 1.0.
  return value > 1.0 ? 1.0 : 0.0;  // also catches NaN as 0
}

Color CalendarConfigService::readColor(const char* key, const char* themeName) const {
  // An absent or empty text means no colour of the user's own; the theme colour is then looked up
  // on each read instead of being copied into the store.
  const std::string text = box().getOr<std::string>(key, "");
  return text.empty() ? ZQColors::getColor(themeName) : ZQColors::string2Color(text);
}

void CalendarConfigService::writeColor(const char* key, std::optional<Color> value) {
  _spSet(key, ZQColors::color2String(value));
}

// Written before update(), so a listener that reads the setting back sees the new value.
void CalendarConfigService::_spSet(const std::string& key, Json value) {
  box().write(key, std::move(value));
  update();
}

// Runs one engine call and turns an OrlentaError into false after logging it; any other exception
// passes through to the caller. The setters test the result before they store, which keeps a value
// the engine refused out of the store. The first argument serves the log only.
template <class F>
bool CalendarConfigService::push(const char* what, F&& call) {
  try {
    call();
    return true;
  } catch (const OrlentaError& e) {
    Logger::warning(log_topic::kCalendar, "{} not applied: {}", what, e.what());
    return false;
  }
}

// --- grid settings ---

EDispMonth CalendarConfigService::dipsMonth() const {
  const int stored = readInt(kDispMonth, static_cast<int>(EDispMonth::entire));
  // Looked up rather than cast, as the stored number may belong to no enumerator.
  if (const auto value = getByValue<EDispMonth>(stored)) return *value;
  warnOnce(kDispMonth, "unknown display mode " + std::to_string(stored) + ", read as entire");
  return EDispMonth::entire;
}

// The pattern of the engine-backed setters: push, leave on false, then store and notify. Storing
// first would let the store claim a mode the grid does not show, and the next start would push it
// again.
bool CalendarConfigService::dipsMonth(EDispMonth value) {
  if (!push(kDispMonth, [&] { engine_.setDispMonth(static_cast<int32_t>(value)); })) return false;
  _spSet(kDispMonth, static_cast<int>(value));
  return true;
}

int CalendarConfigService::maxRow() const { return readClamped(kMaxRow, 5, kMinMaxRow, kMaxMaxRow); }

bool CalendarConfigService::maxRow(int value) {
  if (!push(kMaxRow, [&] { engine_.setMaxRow(value); })) return false;
  _spSet(kMaxRow, value);
  return true;
}

int CalendarConfigService::passedWeeks() const { return readClamped(kPassedWeeks, 1, 0, Orlenta::kMaxRows); }

bool CalendarConfigService::passedWeeks(int value) {
  if (!push(kPassedWeeks, [&] { engine_.setPassedWeeks(value); })) return false;
  _spSet(kPassedWeeks, value);
  return true;
}

// Used when no valid weekday is stored, so changing the app language can move the week start of a
// user who never chose one.
ECalendarWeek CalendarConfigService::defaultStartDayOfWeek(std::string_view languageCode) {
  return languageCode == "usa" || languageCode == "kor" ? ECalendarWeek::sunday : ECalendarWeek::monday;
}

ECalendarWeek CalendarConfigService::startDayOfWeek() const {
  // The raw read tells an absent key, which is normal and silent, from one holding something else.
  // A stored 9 is a number but no weekday, so it gets a warning and the language's default, Sunday
  // for "usa".
  const PrefBox::Json* stored = box().read(kStartDayOfWeek);
  if (stored == nullptr) return defaultStartDayOfWeek(currentLanguageCode());
  if (const auto number = box().get<int>(kStartDayOfWeek)) {
    if (const auto value = getByValue<ECalendarWeek>(*number)) return *value;
  }
  warnOnce(kStartDayOfWeek, "not a weekday 1..7, read as the language's default");
  return defaultStartDayOfWeek(currentLanguageCode());
}

bool CalendarConfigService::startDayOfWeek(ECalendarWeek value) {
  // The engine takes a converted weekday number while the store keeps the enum's own, so the two
  // must not be mixed.
  if (!push(kStartDayOfWeek, [&] { engine_.setStartDayOfWeek(toNativeWeekday(value)); })) return false;
  _spSet(kStartDayOfWeek, static_cast<int>(value));
  return true;
}

int CalendarConfigService::startWeekNumber() const { return readInt(kStartWeekNumber, 1); }

bool CalendarConfigService::startWeekNumber(int value) {
  if (!push(kStartWeekNumber, [&] { engine_.setStartWeekNumber(value); })) return false;
  _spSet(kStartWeekNumber, value);
  return true;
}

bool CalendarConfigService::showBreakDayOfWeek() const { return readBool(kShowBreakDayOfWeek, true); }

bool CalendarConfigService::showBreakDayOfWeek(bool value) {
  if (!push(kShowBreakDayOfWeek, [&] { engine_.setShowBreakDayOfWeek(value); })) return false;
  _spSet(kShowBreakDayOfWeek, value);
  return true;
}

bool CalendarConfigService::breakDayOfWeek(ECalendarWeek week, bool value) {
  if (!push(kBreakDayOfWeekPrefix, [&] { engine_.setBreakDayOfWeek(toNativeWeekday(week), value); })) return false;
  _spSet(breakDayKey(week), value);
  return true;
}

// Setter, getter and import all build their key here, so they meet on the same entry; Monday,
// number 1, gives the prefix followed by 1.
std::string CalendarConfigService::breakDayKey(ECalendarWeek week) {
  return kBreakDayOfWeekPrefix + std::to_string(static_cast<int>(week));
}

bool CalendarConfigService::isBreakDayOfWeek(ECalendarWeek week) const {
  const bool restByDefault = week == ECalendarWeek::saturday || week == ECalendarWeek::sunday;
  return box().getOr<bool>(breakDayKey(week), restByDefault);
}

// Numbers follow ECalendarWeek. With nothing stored the result is 1 to 5; with all seven days set
// to rest it is empty.
std::vector<int> CalendarConfigService::getWorkdays() const {
  std::vector<int> workdays;
  for (int n = 1; n <= 7; ++n) {
    if (!isBreakDayOfWeek(static_cast<ECalendarWeek>(n))) workdays.push_back(n);
  }
  return workdays;
}

// --- stored-only settings ---

bool CalendarConfigService::showLunar() const { return readBool(kShowLunar, true); }
// The setters in this group do not call the engine, so they have no failure to report and return
// nothing.
void CalendarConfigService::showLunar(bool value) { _spSet(kShowLunar, value); }
bool CalendarConfigService::show24SolarTerms() const { return readBool(kShow24SolarTerms, true); }
void CalendarConfigService::show24SolarTerms(bool value) { _spSet(kShow24SolarTerms, value); }
bool CalendarConfigService::showFestival() const { return readBool(kShowFestival, true); }
void CalendarConfigService::showFestival(bool value) { _spSet(kShowFestival, value); }
bool CalendarConfigService::showHoilday() const { return readBool(kShowHoliday, true); }
void CalendarConfigService::showHoilday(bool value) { _spSet(kShowHoliday, value); }
bool CalendarConfigService::showWeekNumber() const { return readBool(kShowWeekNumber, true); }
void CalendarConfigService::showWeekNumber(bool value) { _spSet(kShowWeekNumber, value); }
bool CalendarConfigService::autoSize() const { return readBool(kAutoSize, true); }
void CalendarConfigService::autoSize(bool value) { _spSet(kAutoSize, value); }
bool CalendarConfigService::showTableBorder() const { return readBool(kShowTableBorder, true); }
void CalendarConfigService::showTableBorder(bool value) { _spSet(kShowTableBorder, value); }
bool CalendarConfigService::showEventIcon() const { return readBool(kShowEventIcon, true); }
void CalendarConfigService::showEventIcon(bool value) { _spSet(kShowEventIcon, value); }
bool CalendarConfigService::hideMonthInterval() const { return readBool(kHideMonthInterval, false); }
void CalendarConfigService::hideMonthInterval(bool value) { _spSet(kHideMonthInterval, value); }

int CalendarConfigService::calendarTextSize() const {
  // 15 when nothing is stored; a size outside the limits is pulled to the nearer one.
  return readClamped(kCalendarTextSize, 15, kMinCalendarTextSize, kMaxCalendarTextSize);
}
void CalendarConfigService::calendarTextSize(int value) { _spSet(kCalendarTextSize, value); }
Color CalendarConfigService::calendarTextColor() const { return readColor(kCalendarTextColor, "textCalendar"); }
void CalendarConfigService::calendarTextColor(std::optional<Color> value) { writeColor(kCalendarTextColor, value); }
bool CalendarConfigService::calendarTextBold() const { return readBool(kCalendarTextBold, false); }
void CalendarConfigService::calendarTextBold(bool value) { _spSet(kCalendarTextBold, value); }

EViewMode CalendarConfigService::viewMode() const {
  const int stored = readInt(kViewMode, static_cast<int>(EViewMode::grid));
  if (const auto value = getByValue<EViewMode>(stored)) return *value;
  warnOnce(kViewMode, "unknown view mode " + std::to_string(stored) + ", read as grid");
  return EViewMode::grid;
}
void CalendarConfigService::viewMode(EViewMode value) { _spSet(kViewMode, static_cast<int>(value)); }
bool CalendarConfigService::listSortDown() const { return readBool(kListSortDown, true); }
void CalendarConfigService::listSortDown(bool value) { _spSet(kListSortDown, value); }

int CalendarConfigService::cellTextSize() const {
  return readClamped(kCellTextSize, 14, kMinCellTextSize, kMaxCellTextSize);
}
void CalendarConfigService::cellTextSize(int value) { _spSet(kCellTextSize, value); }
Color CalendarConfigService::cellTextColor() const { return readColor(kCellTextColor, "textCalendar"); }
void CalendarConfigService::cellTextColor(std::optional<Color> value) { writeColor(kCellTextColor, value); }
bool CalendarConfigService::cellFullDisplay() const { return readBool(kCellFullDisplay, false); }
void CalendarConfigService::cellFullDisplay(bool value) { _spSet(kCellFullDisplay, value); }
bool CalendarConfigService::cellShowIndex() const { return readBool(kCellShowIndex, false); }
void CalendarConfigService::cellShowIndex(bool value) { _spSet(kCellShowIndex, value); }
bool CalendarConfigService::cellTodoMode() const { return readBool(kCellTodoMode, true); }
void CalendarConfigService::cellTodoMode(bool value) { _spSet(kCellTodoMode, value); }
bool CalendarConfigService::cellCompleteSort() const { return readBool(kCellCompleteSort, true); }
void CalendarConfigService::cellCompleteSort(bool value) { _spSet(kCellCompleteSort, value); }
bool CalendarConfigService::cellCompleteTone() const { return readBool(kCellCompleteTone, true); }
void CalendarConfigService::cellCompleteTone(bool value) { _spSet(kCellCompleteTone, value); }
std::string CalendarConfigService::cellCompleteToneSound() const {
  return box().getOr<std::string>(kCellCompleteToneSound, "ding.mp3");
}
void CalendarConfigService::cellCompleteToneSound(const std::string& value) { _spSet(kCellCompleteToneSound, value); }
bool CalendarConfigService::cellAutoFocus() const { return readBool(kCellAutoFocus, true); }
bool CalendarConfigService::cellTaskAutoDelay() const { return readBool(kCellTaskAutoDelay, false); }
void CalendarConfigService::cellTaskAutoDelay(bool value) { _spSet(kCellTaskAutoDelay, value); }
bool CalendarConfigService::notifyPlayAlarm() const { return readBool(kNotifyPlayAlarm, true); }
void CalendarConfigService::notifyPlayAlarm(bool value) { _spSet(kNotifyPlayAlarm, value); }
bool CalendarConfigService::autoImportSyscal() const { return readBool(kAutoImportSyscal, false); }
void CalendarConfigService::autoImportSyscal(bool value) { _spSet(kAutoImportSyscal, value); }

// --- desktop widgets ---

double CalendarConfigService::widgetTodayBgOpacity() const { return readOpacity(kWidgetTodayBgOpacity); }
// Stored as given; readOpacity brings it into 0..1 when it is read.
void CalendarConfigService::widgetTodayBgOpacity(double value) { _spSet(kWidgetTodayBgOpacity, value); }
// Each widget has its own keys, so the today, week and calendar widgets can differ; the text after
// the key names the theme colour used while none is stored.
Color CalendarConfigService::widgetTodayTextColor() const { return readColor(kWidgetTodayTextColor, "textPowerful"); }
void CalendarConfigService::widgetTodayTextColor(std::optional<Color> value) { writeColor(kWidgetTodayTextColor, value); }
Color CalendarConfigService::widgetTodayBgColor() const { return readColor(kWidgetTodayBgColor, "scaffoldBg"); }
void CalendarConfigService::widgetTodayBgColor(std::optional<Color> value) { writeColor(kWidgetTodayBgColor, value); }
double CalendarConfigService::widgetWeekBgOpacity() const { return readOpacity(kWidgetWeekBgOpacity); }
void CalendarConfigService::widgetWeekBgOpacity(double value) { _spSet(kWidgetWeekBgOpacity, value); }
Color CalendarConfigService::widgetWeekPrimaryColor() const { return readColor(kWidgetWeekPrimaryColor, "primary"); }
void CalendarConfigService::widgetWeekPrimaryColor(std::optional<Color> value) {
  writeColor(kWidgetWeekPrimaryColor, value);
}
Color CalendarConfigService::widgetWeekTextColor() const { return readColor(kWidgetWeekTextColor, "textPowerful"); }
void CalendarConfigService::widgetWeekTextColor(std::optional<Color> value) { writeColor(kWidgetWeekTextColor, value); }
Color CalendarConfigService::widgetWeekBgColor() const { return readColor(kWidgetWeekBgColor, "scaffoldBg"); }
void CalendarConfigService::widgetWeekBgColor(std::optional<Color> value) { writeColor(kWidgetWeekBgColor, value); }
double CalendarConfigService::widgetCalendarBgOpacity() const { return readOpacity(kWidgetCalendarBgOpacity); }
void CalendarConfigService::widgetCalendarBgOpacity(double value) { _spSet(kWidgetCalendarBgOpacity, value); }
Color CalendarConfigService::widgetCalendarPrimaryColor() const {
  return readColor(kWidgetCalendarPrimaryColor, "primary");
}
void CalendarConfigService::widgetCalendarPrimaryColor(std::optional<Color> value) {
  writeColor(kWidgetCalendarPrimaryColor, value);
}
Color CalendarConfigService::widgetCalendarTextColor() const {
  return readColor(kWidgetCalendarTextColor, "textPowerful");
}
void CalendarConfigService::widgetCalendarTextColor(std::optional<Color> value) {
  writeColor(kWidgetCalendarTextColor, value);
}
Color CalendarConfigService::widgetCalendarBgColor() const { return readColor(kWidgetCalendarBgColor, "scaffoldBg"); }
void CalendarConfigService::widgetCalendarBgColor(std::optional<Color> value) {
  writeColor(kWidgetCalendarBgColor, value);
}

// --- keys, start and import ---

std::string CalendarConfigService::getConfigKey() const {
  // The flags stand in a fixed order: lunar, solar terms, festival, holiday, week number. With
  // defaults except lunar off the text is "[false-true-true-true-true]"; it differs whenever one
  // of the five differs, and no other setting shows in it.
  const auto flag = [](bool value) { return value ? "true" : "false"; };
  return std::string("[") + flag(showLunar()) + "-" + flag(show24SolarTerms()) + "-" + flag(showFestival()) + "-" +
         flag(showHoilday()) + "-" + flag(showWeekNumber()) + "]";
}

void CalendarConfigService::pushWeekNumberRule() {
  // Derived from the language, not from a stored setting, so after a language change the engine
  // keeps the old rule until this is called again.
  engine_.setWeekNumberCalcType(currentLanguageCode() == "chs" ? 2 : 1);
}

// Sends what the getters return, so their limits and fallbacks are already applied, and talks to
// the engine directly instead of through the setters, which would write everything back and notify
// listeners each time. The first OrlentaError ends the run: options sent before it stay in force,
// later ones are not sent.
bool CalendarConfigService::initConfig(std::string* error) {
  try {
    pushWeekNumberRule();
    // The grid never shows month-name rows.
    engine_.setShowMonthInterval(false);
    engine_.setDispMonth(static_cast<int32_t>(dipsMonth()));
    engine_.setMaxRow(maxRow());
    engine_.setPassedWeeks(passedWeeks());
    engine_.setStartDayOfWeek(toNativeWeekday(startDayOfWeek()));
    engine_.setStartWeekNumber(startWeekNumber());
    engine_.setShowBreakDayOfWeek(showBreakDayOfWeek());
    for (int n = 1; n <= 7; ++n) {
      const auto week = static_cast<ECalendarWeek>(n);
      engine_.setBreakDayOfWeek(toNativeWeekday(week), isBreakDayOfWeek(week));
    }
    return true;
  } catch (const OrlentaError& e) {
    if (error != nullptr) *error = e.what();
    Logger::warning(log_topic::kCalendar, "grid options not pushed: {}", e.what());
    return false;
  }
}

// Works through the map in a fixed order and stops at the first bad value or failed push. Settings
// handled before that point stay applied, those after it keep their old values. An absent or null
// key is not skipped: its default is written over whatever was stored.
bool CalendarConfigService::parseFromNativeJson(const Json& map, std::string* error) {
  std::string problem;
  const auto fail = [&](const std::string& what) {
    problem = what;
    return false;
  };
  // The value under `key`, or nothing for an absent or null key; false for another type.
  const auto readInt = [&](const char* key, int fallback, int& out) {
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) {
      out = fallback;
      return true;
    }
    // A fraction such as 3.0 is refused, and so is 3000000000, which fits the 64-bit read but not
    // a 32-bit int, where the cast below would change it.
    if (!it->is_number_integer() || !std::in_range<int>(it->get<std::int64_t>())) {
      return fail(std::string("\"") + key + "\" is not an integer");
    }
    out = static_cast<int>(it->get<std::int64_t>());
    return true;
  };
  // Inside this method the two lambdas hide the members of the same names: these read the imported
  // map, those the store. The key is a std::string because the rest-day names are put together at
  // run time.
  const auto readBool = [&](const std::string& key, bool fallback, bool& out) {
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) {
      out = fallback;
      return true;
    }
    if (!it->is_boolean()) return fail("\"" + key + "\" is not a boolean");
    out = it->get<bool>();
    return true;
  };
  // Wrapped in a lambda so that each early return ends at one place, where the error text is
  // handed out and logged.
  const auto apply = [&]() -> bool {
    // Must be tested first: find on a JSON value that is no object reports nothing found, and the
    // whole import would then run on defaults.
    if (!map.is_object()) return fail("the settings are not a map");
    int number = 0;
    bool flag = false;
    const auto pushed = [&](bool ok) { return ok || fail("the calendar engine cannot be reached"); };
    if (!readInt("dipsMonth", 3, number)) return false;
    const auto mode = getByValue<EDispMonth>(number);
    if (!mode) return fail("\"dipsMonth\" " + std::to_string(number) + " is no display mode");
    if (!pushed(dipsMonth(*mode))) return false;
    // The read stands left of || because it fills number; when it fails, the setter is not called
    // and the reader's message is kept.
    if (!readInt("maxRow", 5, number) || !pushed(maxRow(number))) return false;
    if (!readInt("passedWeeks", 1, number) || !pushed(passedWeeks(number))) return false;
    // Monday for every language here, unlike the getter's default.
    if (!readInt("startDayOfWeek", 1, number)) return false;
    const auto week = getByValue<ECalendarWeek>(number);
    if (!week) return fail("\"startDayOfWeek\" " + std::to_string(number) + " is no weekday");
    if (!pushed(startDayOfWeek(*week))) return false;
    if (!readInt("startWeekNumber", 1, number) || !pushed(startWeekNumber(number))) return false;
    if (!readBool("showBreakDayOfWeek", true, flag) || !pushed(showBreakDayOfWeek(flag))) return false;
    for (int n = 1; n <= 7; ++n) {
      // Days 6 and 7 default to rest, as in isBreakDayOfWeek.
      if (!readBool("breakDayOfWeek" + std::to_string(n), n >= 6, flag)) return false;
      const auto day = static_cast<ECalendarWeek>(n);
      // Pushed before it is stored, as in breakDayOfWeek; when the push fails on day 4, days 1 to
      // 3 are already stored and 4 to 7 are not touched.
      if (!pushed(push("rest day", [&] { engine_.setBreakDayOfWeek(toNativeWeekday(day), flag); }))) return false;
      _spSet(breakDayKey(day), flag);
    }
    // The member-pointer type picks the setter from each getter and setter pair sharing a name.
    // The strings are the keys looked up in the map; a changed spelling, showHoilday included,
    // would read as absent and store true.
    const std::pair<const char*, void (CalendarConfigService::*)(bool)> flags[] = {
        {"showLunar", &CalendarConfigService::showLunar},
        {"show24SolarTerms", &CalendarConfigService::show24SolarTerms},
        {"showFestival", &CalendarConfigService::showFestival},
        {"showHoilday", &CalendarConfigService::showHoilday},
        {"showWeekNumber", &CalendarConfigService::showWeekNumber},
        {"autoSize", &CalendarConfigService::autoSize},
    };
    for (const auto& [key, setter] : flags) {
      if (!readBool(key, true, flag)) return false;
      (this->*setter)(flag);
    }
    // Kept apart from the table above because an absent key means false here and true there.
    const std::pair<const char*, void (CalendarConfigService::*)(bool)> cellFlags[] = {
        {"cellFullDisplay", &CalendarConfigService::cellFullDisplay},
        {"cellShowIndex", &CalendarConfigService::cellShowIndex},
        {"cellTaskAutoDelay", &CalendarConfigService::cellTaskAutoDelay},
    };
    for (const auto& [key, setter] : cellFlags) {
      if (!readBool(key, false, flag)) return false;
      (this->*setter)(flag);
    }
    // Comes last, so an import that stops earlier leaves the installed flag as it was.
    if (!readBool("isInstalled", false, flag)) return false;
    // The launch service's first-install flag (what LaunchService::setInstalled writes).
    box().write(LaunchService::kInstalled, flag);
    return true;
  };
  if (apply()) return true;
  if (error != nullptr) *error = problem;
  Logger::warning(log_topic::kCalendar, "settings import stopped: {}", problem);
  return false;
}

}  // namespace moravin
