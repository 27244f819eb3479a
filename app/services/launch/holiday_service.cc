/*
 * Answers whether a date is a legal rest day or an adjusted working day by looking up a
 * "language_date" key in two process-wide sets. parseHolidayResp() is their single writer:
 * initHolidayService() feeds it the stored text at start, and requestHolidays() feeds it a fresh
 * reply, which it then stores in the form the next start reads. One shared mutex guards it all;
 * the writer takes it exclusively and readers share it.
 */
#include "services/launch/holiday_service.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>

#include "net/http/base_client.h"
#include "net/url_global.h"
#include "res/language/language_service.h"
#include "services/launch/launch_values.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/logger.h"

namespace moravin {
namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kHolidayTopic = "holiday";

// The vectors keep reply order and repeats for listXiu() and listBan(); the sets hold the same
// keys for quick look-ups. All four must change together under the mutex.
struct Lists {
  std::shared_mutex mutex;
  std::vector<std::string> xiu;  // rest days
  std::vector<std::string> ban;  // adjusted working days
  std::unordered_set<std::string> xiuSet;
  std::unordered_set<std::string> banSet;
};

Lists& lists() {
  static Lists* l = new Lists();  // read by workers until the process ends
  return *l;
}

// The groups of a stored or received {"vdata": [...]} / [...] value; nothing when any
// part has the wrong shape.
std::optional<std::vector<HolidayResp>> groupsOf(const Json& list) { return HolidayResp::fromJsonList(list); }

}  // namespace

HolidayService::HolidayService(const Clock& clock) : clock_(clock) {}

void HolidayService::onClose() { lifetime().clear(); }

void HolidayService::parseHolidayResp(const std::vector<HolidayResp>& groups) {
  std::vector<std::string> xiu;
  std::vector<std::string> ban;
  for (const auto& group : groups) {
    for (const auto& holiday : group.data) {
      if (holiday.type == kRestDay) {
        // The key must match the one getHolidayType() builds: language "en" and date "2025-01-01"
        // give "en_2025-01-01".
        xiu.push_back(group.lang + "_" + holiday.date);
      } else if (holiday.type == kWorkDay) {
        ban.push_back(group.lang + "_" + holiday.date);
      }
    }
  }
  Lists& l = lists();
  // Locked only after the groups are sorted out, so readers wait just for the replacement. The
  // sets are built before the vectors are moved from, since a moved-from vector can no longer be
  // relied on for its entries.
  std::unique_lock lock(l.mutex);
  l.xiuSet = std::unordered_set<std::string>(xiu.begin(), xiu.end());
  l.banSet = std::unordered_set<std::string>(ban.begin(), ban.end());
  l.xiu = std::move(xiu);
  l.ban = std::move(ban);
}

void HolidayService::initHolidayService() {
  const Json* stored = SharedPref::box().read(kHolidayDatas);
  if (stored == nullptr || (stored->is_string() && stored->get_ref<const std::string&>().empty())) return;

  std::optional<std::vector<HolidayResp>> groups;
  if (stored->is_string()) {
    // Without exceptions, broken text parses to a discarded value that is not an object, so groups
    // stays unset and the failure branch below handles it, as it does a stored value that is not a
    // string.
    const Json parsed = Json::parse(stored->get_ref<const std::string&>(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_object()) {
      const auto vdata = parsed.find("vdata");
      groups = groupsOf(vdata != parsed.end() ? *vdata : Json());
    }
  }
  if (!groups) {
    // Better no holiday marks than a start-up that stops here.
    parseHolidayResp({});
    Logger::warning(kHolidayTopic, "stored holidays do not decode; the lists stay empty until the next download");
    return;
  }
  if (!groups->empty()) parseHolidayResp(*groups);
}

void HolidayService::requestHolidays(std::function<void()> onDone) {
  const std::int64_t now = LaunchValues::nowSeconds(clock_);
  const std::int64_t last = SharedPref::box().getOr<std::int64_t>(kLastReqHolidayTimestamp, 0);
  // A stored time in the future (a clock set back) must not postpone the download for
  // as long as it lies ahead.
  if (last <= now && now - last < kRefreshSeconds) {
    if (onDone) onDone();
    return;
  }
  RequestOptions<> options;
  options.onSuccess = [now](std::optional<Json> payload) {
    if (!payload) return;  // an empty list: nothing stored, asked again next time
    auto groups = groupsOf(*payload);
    // Leaving here or on an empty list keeps the present lists and writes no time, so this reply
    // does not put off the next request.
    if (!groups) {
      Logger::debug(kHolidayTopic, "requestHolidays Failed: the reply's holiday list does not read");
      return;
    }
    if (groups->empty()) return;
    parseHolidayResp(*groups);
    Json list = Json::array();
    for (const auto& g : *groups) list.push_back(g.toJson());
    // Wrapped in an object because initHolidayService() accepts only an object with "vdata"; a
    // bare array would count as undecodable at the next start.
    SharedPref::box().write(kHolidayDatas, Json{{"vdata", list}}.dump());
    SharedPref::box().write(kLastReqHolidayTimestamp, now);
  };
  options.onError = [](std::int64_t result, std::int64_t errorid, const std::string& errordesc) {
    Logger::debug(kHolidayTopic, "requestHolidays Failed: result:{}, errorid:{}, errordesc:{}", result, errorid, errordesc);
  };
  options.onComplete = std::move(onDone);
  options.cancellable = lifetime().cancellable();
  BaseClient::request(UrlGlobal::getServiceHost() + "api/holidays/legal", RequestType::get, std::move(options));
}

int HolidayService::getHolidayType(std::string_view date) {
  return getHolidayType(date, LanguageService::getInstance().getZQLanguageCode());
}

int HolidayService::getHolidayType(std::string_view date, std::string_view languageCode) {
  std::string key(languageCode);
  key += '_';
  key += date;
  Lists& l = lists();
  std::shared_lock lock(l.mutex);
  // Rest days are tested first, so a key present in both sets counts as a rest day.
  if (l.xiuSet.count(key) != 0) return kRestDay;
  if (l.banSet.count(key) != 0) return kWorkDay;
  return kNone;
}

// The returned copy is made while the shared lock is still held, so the caller can use it freely
// during a later replacement.
std::vector<std::string> HolidayService::listXiu() {
  std::shared_lock lock(lists().mutex);
  return lists().xiu;
}

std::vector<std::string> HolidayService::listBan() {
  std::shared_lock lock(lists().mutex);
  return lists().ban;
}

}  // namespace moravin
