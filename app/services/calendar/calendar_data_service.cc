#include "services/calendar/calendar_data_service.h"

#include <algorithm>
#include <optional>

#include "services/calendar/record_stamp.h"
#include "services/calendar/staged_page.h"
#include "services/calendar/synced_base.h"
#include "services/calendar/usermodel/json_fields.h"
#include "services/calendar/usermodel/record_clock.h"
#include "utils/date_util/date_time_util.h"
#include "utils/logger.h"
#include "utils/markdown/line_id_scope.h"
#include "utils/markdown/mark_down.h"
#include "utils/string_util.h"

namespace moravin {

namespace {

constexpr std::string_view kTopic = "items";
constexpr std::string_view kPrefix = "zqcal_mdays_";
// A version kept in the history carries no history of its own, so the versions do not
// nest inside each other and ten versions stay ten versions.
constexpr const char* kNoHistory = "{}";

int64_t uidOf(const ItemTable& item) { return item.u_id.value_or(0); }

bool logFailure(const HiveStatus& status, std::string_view what) {
  if (!status.isOk()) Logger::error(kTopic, "day items not written ({}): {}", what, status.message());
  return status.isOk();
}

// Length in UTF-16 code units, as the history limit has always been counted.
std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (unsigned char byte : text) {
    if ((byte & 0xC0) != 0x80) ++units;  // a lead byte starts a character
    if (byte >= 0xF0) ++units;           // four-byte characters take a surrogate pair
  }
  return units;
}

// The lines of a text as a multi-line "^.*" finds them: split at every "\n" and "\r",
// empty lines included.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find_first_of("\n\r", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

CalendarDataService::CalendarDataService(RecordBox<ItemTable>& box, const CalendarAccount& account,
                                         const CalendarDataContext& context, const Clock& clock)
    : box_(box), account_(account), context_(context), clock_(clock) {}

std::string CalendarDataService::uniqueIdOfDate(std::string_view date) {
  std::string id(kPrefix);
  for (char ch : date) {
    if (ch != '-') id.push_back(ch);
  }
  return id;
}

std::string CalendarDataService::ownedKey(const ItemTable& item, std::string_view owner) {
  return item.it_unique_id.value_or("") + "_" + std::string(owner) + "_" + std::to_string(uidOf(item));
}

std::string CalendarDataService::subsKey(const ItemTable& item) {
  return item.it_unique_id.value_or("") + std::to_string(uidOf(item));
}

std::optional<int> CalendarDataService::idYear(std::string_view uniqueId) {
  for (std::size_t at = uniqueId.find(kPrefix); at != std::string_view::npos; at = uniqueId.find(kPrefix, at + 1)) {
    const std::string_view digits = uniqueId.substr(at + kPrefix.size(), 8);
    if (digits.size() == 8 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::stoi(std::string(digits.substr(0, 4)));
    }
  }
  return std::nullopt;
}

void CalendarDataService::initCalendarDataService() {
  mapItem_.clear();
  mapSubsItem_.clear();
  copies_.changedAll();
  _loadAllDataFromDb();
  update();
}

void CalendarDataService::uninitCalendarDataService() {
  mapItem_.clear();
  mapSubsItem_.clear();
  copies_.changedAll();
  update();
}

bool CalendarDataService::takeSignedIn(const std::shared_ptr<ItemTable>& item, const std::string& owner,
                                       std::vector<std::string>& plainKeys,
                                       RecordBox<ItemTable>::Entries& ownedEntries) {
  if (StringUtil::isEmpty(item->it_unique_id)) return false;
  const auto year = idYear(*item->it_unique_id);
  if (!year || *year < kFirstLoadedYear) return false;
  const std::string& id = *item->it_unique_id;
  if (StringUtil::isEmpty(item->u_mid)) {
    // Made without an account: it becomes the owner's and moves to the owned key.
    const std::string target = ownedKey(*item, owner);
    if (const auto existing = box_.get(target)) {
      // The owner already has that day: keep the lines of both instead of letting the
      // claimed copy overwrite the owned one.
      existing->it_content = MarkDown::mergeMultiLine(existing->it_content.value_or(""), item->it_content.value_or(""));
      existing->it_mtime = true;
      existing->it_mdate = RecordStamp::utcText(clock_.now());
      plainKeys.push_back(id);
      ownedEntries.emplace_back(target, existing);
      if (uidOf(*existing) == account_.currentSubAccount()) mapItem_.put(id, existing);
      mapSubsItem_.put(subsKey(*existing), existing);
      return true;
    }
    item->u_mid = owner;
    plainKeys.push_back(id);
    ownedEntries.emplace_back(target, item);
    mapItem_.put(id, item);
  } else if (*item->u_mid != owner) {
    return false;
  } else if (uidOf(*item) == account_.currentSubAccount()) {
    mapItem_.put(id, item);
  }
  mapSubsItem_.put(subsKey(*item), item);
  return true;
}

void CalendarDataService::_loadAllDataFromDb() {
  if (!account_.isSignedIn()) {
    for (const auto& item : box_.values()) {
      if (!item || StringUtil::isEmpty(item->it_unique_id) || !StringUtil::isEmpty(item->u_mid)) continue;
      mapItem_.put(*item->it_unique_id, item);
      mapSubsItem_.put(subsKey(*item), item);
    }
    return;
  }
  const std::string owner = account_.syncUMid();
  std::vector<std::string> plainKeys;
  RecordBox<ItemTable>::Entries owned;
  for (const auto& item : box_.values()) {
    if (item) takeSignedIn(item, owner, plainKeys, owned);
  }
  // The owned copies are written before the plain keys go, so an interrupted claim leaves
  // a duplicate to claim again rather than a lost day.
  if (!owned.empty()) logFailure(box_.putAll(owned), "claimed on load");
  if (!plainKeys.empty()) {
    std::vector<HiveKey> keys(plainKeys.begin(), plainKeys.end());
    logFailure(box_.deleteAll(keys), "claimed on load");
  }
}

std::shared_ptr<ItemTable> CalendarDataService::getItemByDate(std::string_view date) const {
  const std::string id = uniqueIdOfDate(date);
  if (const auto* found = mapItem_.find(id); found != nullptr && uidOf(**found) == account_.currentSubAccount()) {
    return *found;
  }
  auto item = std::make_shared<ItemTable>();
  item->it_unique_id = id;
  return item;
}

std::shared_ptr<ItemTable> CalendarDataService::getItemByDateUid(std::string_view date, int64_t uid) const {
  const std::string id = uniqueIdOfDate(date);
  if (auto found = getItemByUniqueIdUid(id, uid)) return found;
  auto item = std::make_shared<ItemTable>();
  item->it_unique_id = id;
  item->u_id = uid;
  return item;
}

std::shared_ptr<ItemTable> CalendarDataService::getItemByUniqueId(std::string_view uniqueId) const {
  const auto* found = mapItem_.find(uniqueId);
  return found != nullptr ? *found : nullptr;
}

std::shared_ptr<ItemTable> CalendarDataService::getItemByUniqueIdUid(std::string_view uniqueId, int64_t uid) const {
  const auto* found = mapSubsItem_.find(std::string(uniqueId) + std::to_string(uid));
  return found != nullptr ? *found : nullptr;
}

std::vector<std::shared_ptr<ItemTable>> CalendarDataService::getAllItems() const {
  std::vector<std::shared_ptr<ItemTable>> items;
  items.reserve(mapItem_.size());
  for (const auto& [id, item] : mapItem_) items.push_back(item);
  return items;
}

std::shared_ptr<const std::vector<std::shared_ptr<ItemTable>>> CalendarDataService::snapshotItems() {
  if (snapshot_ && copies_.current()) return snapshot_;
  snapshot_ = std::make_shared<const std::vector<std::shared_ptr<ItemTable>>>(
      copies_.renew(mapItem_, [](const ItemTable& item) { return std::make_shared<ItemTable>(item); }));
  return snapshot_;
}

std::vector<std::shared_ptr<ItemTable>> CalendarDataService::getAllSubsItems() const {
  std::vector<std::shared_ptr<ItemTable>> items;
  items.reserve(mapSubsItem_.size());
  for (const auto& [key, item] : mapSubsItem_) items.push_back(item);
  return items;
}

bool CalendarDataService::updateAndSaveItem(const std::shared_ptr<ItemTable>& item, SaveOptions options) {
  if (!item || StringUtil::isEmpty(item->it_unique_id)) return false;
  const std::string id = *item->it_unique_id;
  const std::string subs = subsKey(*item);
  const std::shared_ptr<ItemTable>* current = mapItem_.find(id);
  const std::shared_ptr<ItemTable>* ofSubs = mapSubsItem_.find(subs);
  // What the views list must be what a restart finds: an item the box did not take, at
  // once or when a batch's write fails later, leaves the maps as they were.
  auto takeBack = [this, id, subs, beforeCurrent = current != nullptr ? *current : nullptr,
                   beforeSubs = ofSubs != nullptr ? *ofSubs : nullptr, notify = options.bUpdate](bool notified) {
    if (beforeCurrent) {
      mapItem_.put(id, beforeCurrent);
    } else {
      mapItem_.erase(id);
    }
    copies_.changed(id);
    if (beforeSubs) {
      mapSubsItem_.put(subs, beforeSubs);
    } else {
      mapSubsItem_.erase(subs);
    }
    if (notified && notify) update();
  };
  const std::string key = stage(item, options);
  if (!logFailure(box_.put(key, item, [takeBack] { takeBack(/*notified=*/true); }), id)) {
    takeBack(/*notified=*/false);
    return false;
  }
  if (options.bUpdate) update();
  return true;
}

std::string CalendarDataService::stage(const std::shared_ptr<ItemTable>& item, SaveOptions options) {
  const std::string& id = *item->it_unique_id;
  const auto stored = getItemByUniqueIdUid(id, uidOf(*item));
  if (options.bMerge && stored && stored != item && stored->it_mtime.value_or(false)) mergeLocalEdit(*stored, *item);
  keepSynced(stored.get(), *item);
  if (options.bHistory) item->it_history = updateItemLocalHistory(*item);
  std::string key = id;
  if (account_.isSignedIn()) {
    item->u_mid = account_.syncUMid();
    key = ownedKey(*item, *item->u_mid);
  }
  if (uidOf(*item) == account_.currentSubAccount()) {
    mapItem_.put(id, item);
    copies_.changed(id);
  }
  mapSubsItem_.put(subsKey(*item), item);
  return key;
}

void CalendarDataService::keepSynced(const ItemTable* stored, ItemTable& item) {
  SyncedBase<ItemTable>::keep(stored, item);
}

void CalendarDataService::mergeLocalEdit(const ItemTable& local, ItemTable& download) const {
  // Merged against what the local edit was made from, so a line or a member left alone
  // here follows the download (its change or deletion) and only what both changed is
  // decided: the lines of both, this side's colour or extras.
  ItemTable server;
  SyncedBase<ItemTable>::take(server, download);
  std::string merged = SyncedBase<ItemTable>::mergeText(local, *server.it_synced);
  if (context_.cellCompleteSort()) merged = MarkDown::sortCompleteText(merged);
  bool differs = merged != download.it_content.value_or("");
  download.it_content = std::move(merged);
  differs = SyncedBase<ItemTable>::takeLocalChanges(local, download) || differs;
  if (local.it_mdate.value_or("") > download.it_mdate.value_or("")) download.it_mdate = local.it_mdate;
  // Whatever of this copy the download lacks still has to reach the server, even when
  // this run's upload never happens.
  if (differs) {
    download.it_mtime = true;
    SyncedBase<ItemTable>::copy(download, server);  // the merge is now an edit of the download
  }
}

void CalendarDataService::updateAndSaveItems(const std::vector<std::shared_ptr<ItemTable>>& items) {
  RecordBox<ItemTable>::Entries staged;
  for (const auto& item : items) stageDownloaded(item, staged);
  saveStaged(staged);
}

void CalendarDataService::stageDownloaded(const std::shared_ptr<ItemTable>& item,
                                          RecordBox<ItemTable>::Entries& staged) {
  if (!item || StringUtil::isEmpty(item->it_unique_id)) return;
  staged.emplace_back(stage(item, {.bHistory = true, .bMerge = true, .bUpdate = false}), item);
}

void CalendarDataService::saveStaged(RecordBox<ItemTable>::Entries& staged, HiveBox::WriteDone done) {
  StagedPage::save(
      *this, box_, mapSubsItem_, [](const ItemTable& item) { return subsKey(item); },
      [this](const std::shared_ptr<ItemTable>& download, const std::shared_ptr<ItemTable>& saved) {
        // Saved here while the page was taken in (a day card holding the older copy): the
        // download is merged into that save as if it had come after it.
        if (saved->it_mtime.value_or(false)) stage(download, {.bHistory = true, .bMerge = true, .bUpdate = false});
      },
      staged, std::move(done), kTopic, "day items");
}

std::string CalendarDataService::updateItemLocalHistory(ItemTable& item) const {
  std::vector<std::shared_ptr<ItemTable>> versions;
  if (!StringUtil::isEmpty(item.it_history) && utf16Length(*item.it_history) > kMaxHistoryChars) {
    item.it_history = kNoHistory;  // too long to keep: the history starts again
  } else if (!StringUtil::isEmpty(item.it_history)) {
    const auto json = JsonFields::parse(*item.it_history);
    const auto* list = json ? JsonFields::find(*json, "history") : nullptr;
    if (list != nullptr && list->is_array()) {
      if (!list->empty()) versions = ItemTable::fromJsonList(*list).value_or(decltype(versions){});
    } else {
      // Not a history this service wrote: start a new one rather than fail the save.
      Logger::warning(kTopic, "day {}: unreadable local history replaced", item.it_unique_id.value_or(""));
    }
  }
  const std::string mdate = item.it_mdate.value_or("");
  const bool listed = std::any_of(versions.begin(), versions.end(),
                                  [&mdate](const auto& v) { return v->it_mdate.value_or("") == mdate; });
  if (!listed) {
    versions.insert(versions.begin(), std::make_shared<ItemTable>(item));
    if (versions.size() > kMaxHistory) versions.pop_back();
  }
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& version : versions) {
    nlohmann::ordered_json map = version->toLocalJson();
    map["it_history"] = kNoHistory;
    list.push_back(std::move(map));
  }
  nlohmann::ordered_json history = nlohmann::ordered_json::object();
  history["history"] = std::move(list);
  return JsonFields::dump(history);
}

void CalendarDataService::transformItem(const std::shared_ptr<ItemTable>& item) {
  if (!item || StringUtil::isEmpty(item->it_unique_id)) return;
  copies_.changed(*item->it_unique_id);  // when it is the current sub-account's, changed in place
  if (!StringUtil::isEmpty(item->u_mid)) {
    logFailure(box_.put(ownedKey(*item, *item->u_mid), item), *item->it_unique_id);
  } else {
    logFailure(box_.put(*item->it_unique_id, item), *item->it_unique_id);
  }
}

void CalendarDataService::reloadSubAccount() {
  mapItem_.clear();
  copies_.changedAll();
  if (account_.isSignedIn()) {
    const std::string owner = account_.syncUMid();
    const int64_t current = account_.currentSubAccount();
    std::vector<std::string> plainKeys;
    RecordBox<ItemTable>::Entries owned;
    for (const auto& [key, item] : mapSubsItem_) {
      if (StringUtil::isEmpty(item->it_unique_id)) continue;
      const auto year = idYear(*item->it_unique_id);
      if (!year || *year < kFirstLoadedYear) continue;
      if (StringUtil::isEmpty(item->u_mid)) {
        item->u_mid = owner;
        plainKeys.push_back(*item->it_unique_id);
        owned.emplace_back(ownedKey(*item, owner), item);
        mapItem_.put(*item->it_unique_id, item);
      } else if (*item->u_mid == owner && uidOf(*item) == current) {
        mapItem_.put(*item->it_unique_id, item);
      }
    }
    if (!owned.empty()) logFailure(box_.putAll(owned), "claimed on switch");
    if (!plainKeys.empty()) {
      std::vector<HiveKey> keys(plainKeys.begin(), plainKeys.end());
      logFailure(box_.deleteAll(keys), "claimed on switch");
    }
  }
  update();
}

bool CalendarDataService::procTaskAutoDelay() {
  const std::string today = RecordStamp::dayText(clock_.now());
  if (today == lastAutoDelayDate_) return false;
  lastAutoDelayDate_ = today;
  const std::vector<int64_t> ids = account_.subAccountIds();
  if (ids.empty()) return _procTaskAutoDelay(0);
  bool moved = false;
  for (int64_t id : ids) moved = _procTaskAutoDelay(id) || moved;
  return moved;
}

bool CalendarDataService::_procTaskAutoDelay(int64_t uid) {
  const DateTime now = clock_.now();
  const std::string modified = RecordStamp::utcText(now);
  // The days that give lines and the day that takes them are written in one append: a
  // failed write then costs no line and doubles none, and the maps go back with it. Each
  // day is changed as a copy, so what the maps and the box hold stays as stored until
  // the write is through.
  auto batch = box_.batch();
  std::string carried;
  for (int back = kDelayDaysBack; back >= 1; --back) {
    const DateTime day = DateTimeUtil::addDays(now, -back);
    const std::string target = RecordStamp::dayText(DateTimeUtil::addDays(day, kDelayDays));
    const auto stored = getItemByUniqueIdUid(std::string(kPrefix) + RecordStamp::compactDay(day), uid);
    if (!stored || StringUtil::isEmpty(stored->it_content)) continue;
    auto [stays, moves] = _getDelayContent(*stored->it_content, carried, target);
    if (stays != *stored->it_content) {
      auto item = std::make_shared<ItemTable>(*stored);
      item->it_content = std::move(stays);
      item->it_mdate = modified;
      item->it_mtime = true;
      if (!updateAndSaveItem(item)) return false;
    }
    carried = std::move(moves);
  }
  if (carried.empty()) return false;
  const auto todayItem = std::make_shared<ItemTable>(*getItemByDateUid(RecordStamp::dayText(now), uid));
  todayItem->it_content = MarkDown::mergeMultiLine(todayItem->it_content.value_or(""), carried);
  todayItem->it_mdate = modified;
  todayItem->it_mtime = true;
  if (!updateAndSaveItem(todayItem)) return false;
  return logFailure(batch.commit(), "moved on to today");
}

std::pair<std::string, std::string> CalendarDataService::_getDelayContent(std::string_view content,
                                                                          std::string_view carried,
                                                                          const std::string& targetDate) const {
  std::string moving = carried.empty() ? std::string() : std::string(carried) + "\n";
  std::string staying;
  const LocalDateTime now = RecordStamp::toLocalDateTime(clock_.now());

  const std::vector<std::string_view> lines = splitLines(content);
  std::vector<MarkDown> parsed(lines.size());
  // New line ids are drawn outside the ids already in play: two moved lines sharing an id
  // would later merge into one.
  LineIdScope ids;
  for (const std::string_view line : splitLines(carried)) {
    MarkDown md;
    md.parse(line);
    if (md.id) ids.add(*md.id);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    parsed[i].parse(lines[i]);
    if (parsed[i].id) ids.add(*parsed[i].id);
  }

  for (std::size_t i = 0; i < lines.size(); ++i) {
    MarkDown& md = parsed[i];
    if (md.completed) {
      staying.append(lines[i]).push_back('\n');
      continue;
    }
    bool moves = true;
    if (!md.delay) {
      md.delay = targetDate;
    } else {
      // The delay date is read as local midnight; today or earlier has arrived, and the
      // line stays. An unreadable date is left where it is.
      const auto delay = RecordClock::parseFields(*md.delay, /*withTime=*/false);
      moves = delay && !(*delay < now);
    }
    const std::string written = md.make({.genId = true, .isCopy = false, .ids = &ids});
    (moves ? moving : staying).append(written).push_back('\n');
  }
  return {std::string(StringUtil::trim(staying)), std::string(StringUtil::trim(moving))};
}

bool CalendarDataService::isUnsyncDataExist() const {
  return std::any_of(mapItem_.begin(), mapItem_.end(),
                     [](const auto& entry) { return entry.second->it_mtime.value_or(false); });
}

bool CalendarDataService::isUnauthDataExist() const {
  return std::any_of(mapItem_.begin(), mapItem_.end(), [](const auto& entry) { return StringUtil::isEmpty(entry.second->u_mid); });
}

}  // namespace moravin
