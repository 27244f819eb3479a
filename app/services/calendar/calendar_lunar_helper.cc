/*
 * Answers solar-to-lunar and lunar-to-solar lookups from the maps of the calling thread and zone.
 * A miss has makeLunars convert the days around the asked date and then reads the map again, so
 * results reach the caller through the maps, not as a return value. Each conversion writes both
 * directions. initLunarHelper can seed the maps from stored JSON, but must run before the first
 * conversion on that thread and zone, because filled maps make it return at once.
 */
#include "services/calendar/calendar_lunar_helper.h"

#include <chrono>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "orlenta/orlenta.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/log_topic.h"
#include "utils/logger.h"

namespace moravin {
namespace {

using namespace std::chrono;


struct Maps {
  std::unordered_map<std::string, std::string> mapSolar;  // solar key -> lunar key
  std::unordered_map<std::string, std::string> mapLunar;  // lunar key -> solar key
};

// The calling thread's maps, by engine zone.
std::unordered_map<int, Maps>& zones() {
  // Being thread-local, the maps need no lock. References into an unordered_map survive a rehash,
  // so a Maps& stays valid when another zone is added.
  thread_local std::unordered_map<int, Maps> byZone;
  return byZone;
}

Maps& maps() { return zones()[Orlenta::shared().engineZone()]; }

const std::string* findValue(const std::unordered_map<std::string, std::string>& map, const std::string& key) {
  const auto it = map.find(key);
  // An empty value counts as a miss.
  return it == map.end() || it->second.empty() ? nullptr : &it->second;
}

bool isDigits(std::string_view text, std::size_t from, std::size_t count) {
  if (from + count > text.size()) return false;
  for (std::size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// "yyyy-MM-dd", as make() writes it.
bool isSolarKey(std::string_view text) {
  return text.size() == 10 && isDigits(text, 0, 4) && text[4] == '-' && isDigits(text, 5, 2) && text[7] == '-' &&
         isDigits(text, 8, 2);
}

// "yyyy-MM-dd:0" or ":1".
bool isLunarKey(std::string_view text) {
  return text.size() == 12 && isSolarKey(text.substr(0, 10)) && text[10] == ':' && (text[11] == '0' || text[11] == '1');
}

}  // namespace

void CalendarLunarHelper::makeLunars(const ZqcSolarDate& centre) {
  Orlenta& engine = Orlenta::shared();
  Maps& m = maps();
  const sys_days middle{centre.toYmd()};
  // Counting in sys_days crosses month and year ends: centre 2024-04-10 covers 2024-01-11 to
  // 2024-07-09.
  for (int i = -kWindowRadius; i <= kWindowRadius; ++i) {
    const sys_days day = middle + days{i};
    const year_month_day ymd{day};
    const int y = static_cast<int>(ymd.year());
    const int mo = static_cast<int>(static_cast<unsigned>(ymd.month()));
    const int d = static_cast<int>(static_cast<unsigned>(ymd.day()));
    std::string solarKey = ZqcSolarDate::makeKey(y, mo, d);
    // Known days cost no engine call, so overlapping windows convert just their new days, and a
    // fill that threw halfway resumes with the missing ones.
    if (m.mapSolar.count(solarKey) != 0) continue;
    const int weekdayNumber = static_cast<int>(weekday{day}.c_encoding());  // Sunday 0
    const ZqcLunarDateRaw lunar = engine.converterLunarWithDate(engine.createSolarDate(y, mo, d, weekdayNumber));
    std::string lunarKey = ZqcLunarDate::makeKey(lunar);
    // Written first because the next line moves both strings away.
    m.mapLunar[lunarKey] = solarKey;
    m.mapSolar[std::move(solarKey)] = std::move(lunarKey);
  }
}

std::optional<ZqcLunarDate> CalendarLunarHelper::solar2Lunar(const ZqcSolarDate& date) {
  const std::string key = date.make();
  if (const std::string* value = findValue(maps().mapSolar, key)) return ZqcLunarDate::parseString(*value);
  try {
    makeLunars(date);
  } catch (const OrlentaError& e) {
    Logger::warning(log_topic::kCalendar, "lunar date of {}: {}", key, e.what());
  }
  // Read even after a failure: days are converted oldest first and kept, so this date may be
  // present though a later one threw.
  if (const std::string* value = findValue(maps().mapSolar, key)) return ZqcLunarDate::parseString(*value);
  return std::nullopt;
}

std::optional<ZqcSolarDate> CalendarLunarHelper::lunar2Solar(const ZqcLunarDate& date) {
  const std::string key = date.make();
  if (const std::string* value = findValue(maps().mapLunar, key)) return ZqcSolarDate::parseString(*value);
  try {
    // The window is centred on the lunar numbers read as a solar date; a lunar date
    // lies 20 to 50 days after its numbers, well inside it.
    makeLunars(date);
  } catch (const OrlentaError& e) {
    Logger::warning(log_topic::kCalendar, "solar date of lunar {}: {}", key, e.what());
  }
  // A miss is not remembered, but a repeated request finds the window's solar days known and
  // converts nothing.
  if (const std::string* value = findValue(maps().mapLunar, key)) return ZqcSolarDate::parseString(*value);
  return std::nullopt;
}

std::string CalendarLunarHelper::getSolarLunar() {
  return SharedPref::box().getOr<std::string>(kStoredKey, "");
}

void CalendarLunarHelper::initLunarHelper() {
  Maps& m = maps();
  if (!m.mapLunar.empty()) return;
  const std::string text = getSolarLunar();
  if (text.empty()) return;
  // With exceptions off, malformed text gives a discarded value, which is not an object and ends
  // in the warning below.
  const nlohmann::json copy = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!copy.is_object()) {
    Logger::warning(log_topic::kCalendar, "stored \"{}\" is not a JSON object; ignored", kStoredKey);
    return;
  }
  // Checks all members before the second loop writes, so one bad pair leaves the maps untouched.
  // is_string must precede get_ref, which throws on another type.
  for (const auto& [solar, lunar] : copy.items()) {
    if (!isSolarKey(solar) || !lunar.is_string() || !isLunarKey(lunar.get_ref<const std::string&>())) {
      Logger::warning(log_topic::kCalendar, "stored \"{}\" holds a member that is not a date pair ({}); ignored", kStoredKey,
                      solar);
      return;
    }
  }
  for (const auto& [solar, lunar] : copy.items()) {
    const std::string& lunarKey = lunar.get_ref<const std::string&>();
    m.mapSolar[solar] = lunarKey;
    // Members come in key order, so when two solar dates name the same lunar date, the later one
    // wins.
    m.mapLunar[lunarKey] = solar;
  }
}

std::size_t CalendarLunarHelper::solarCount() { return maps().mapSolar.size(); }

std::size_t CalendarLunarHelper::lunarCount() { return maps().mapLunar.size(); }

void CalendarLunarHelper::resetForTest() { zones().clear(); }

}  // namespace moravin
