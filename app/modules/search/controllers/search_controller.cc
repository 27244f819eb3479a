/*
 * Searches the user's day items and events by text and keeps the results valid while the data
 * changes. onInit loads both full lists and then listens to the services; search filters those
 * lists in memory. When a service reports a change, its list is loaded again first, the results
 * are then matched to the new objects, and only then is update called. The query is not run again
 * at that point, so a new record that matches appears only with the next search.
 */
#include "modules/search/controllers/search_controller.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "modules/search/controllers/search_text.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"

namespace moravin {

namespace {

constexpr std::string_view kDayPrefix = ItemTable::kUniqueIdPrefix;

// Minute of the day of a reminder; a missing reminder, hour or minute counts 0.
std::int64_t minuteOfDay(const EventTable& event) {
  if (!event.reminder) return 0;
  // The sort key for reminders: 9:30 gives 9 * 60 + 30 = 570.
  return event.reminder->h.value_or(0) * 60 + event.reminder->m.value_or(0);
}

// Keeps the results whose record is still listed, each replaced by the listed object with
// the same id (a reload makes new objects); a record no longer listed (deleted, or of
// another sub-account after a switch) leaves the results.
template <class Record, class IdOf>
void refreshResults(std::vector<std::shared_ptr<Record>>& results, const std::vector<std::shared_ptr<Record>>& all,
                    IdOf idOf) {
  if (results.empty()) return;
  std::unordered_map<std::string, std::shared_ptr<Record>> byId;
  byId.reserve(all.size());
  // If an id occurs twice, emplace keeps the first record.
  for (const auto& record : all) byId.emplace(idOf(*record), record);
  std::vector<std::shared_ptr<Record>> kept;
  kept.reserve(results.size());
  // Walking the old results, not the new list, keeps their order on screen; they are not sorted
  // again even if a time or text changed.
  for (const auto& record : results) {
    const auto found = byId.find(idOf(*record));
    if (found != byId.end()) kept.push_back(found->second);
  }
  results = std::move(kept);
}

const std::string& itemId(const ItemTable& item) {
  // The function returns a reference, so the fallback for a missing id has to outlive the call.
  static const std::string none;
  return item.it_unique_id ? *item.it_unique_id : none;
}

const std::string& eventId(const EventTable& event) {
  static const std::string none;
  return event.ev_unique_id ? *event.ev_unique_id : none;
}

}  // namespace

SearchController::SearchController() = default;

SearchController::SearchController(Deps deps) : deps_(deps) {}

CalendarDataService* SearchController::itemService() const {
  // A service passed in through Deps wins over the registered one. The result may be null, which
  // callers must check.
  return deps_.items ? deps_.items : CalendarDataService::maybe();
}

CalendarEventService* SearchController::eventService() const {
  return deps_.events ? deps_.events : CalendarEventService::maybe();
}

void SearchController::onInit() {
  loadItems();
  loadEvents();
  if (CalendarConfigService* config = deps_.config ? deps_.config : CalendarConfigService::maybe()) {
    // A configuration change leaves lists and results as they are and only calls update.
    lifetime().add(config->signalUpdate().connect([this] { update(); }));
  }
  if (CalendarDataService* items = itemService()) {
    lifetime().add(items->signalUpdate().connect([this] {
      // The order matters: refreshResults compares with allItems_, so with the old list deleted
      // records would stay in the results.
      loadItems();
      refreshResults(itemResults_, allItems_, itemId);
      update();
    }));
  }
  if (CalendarEventService* events = eventService()) {
    lifetime().add(events->signalUpdate().connect([this] {
      loadEvents();
      refreshResults(eventResults_, allEvents_, eventId);
      update();
    }));
  }
}

void SearchController::onClose() {
  lifetime().clear();  // the three listeners go before the lists
  focus_->unfocus();
}

void SearchController::loadItems() {
  CalendarDataService* items = itemService();
  // Without a service the list becomes empty instead of keeping old records.
  allItems_ = items ? items->getAllItems() : std::vector<std::shared_ptr<ItemTable>>{};
}

void SearchController::loadEvents() {
  CalendarEventService* events = eventService();
  allEvents_ = events ? events->getAllEvents() : std::vector<std::shared_ptr<EventTable>>{};
}

void SearchController::search() {
  // The trimmed query is kept with its original case; only the key used for comparing is lowered.
  shownQuery_ = std::string(SearchText::trim(query_->text()));
  const std::string key = SearchText::lower(shownQuery_);
  // Cleared before the key is checked, so a blank query ends with no results and still calls
  // update.
  itemResults_.clear();
  eventResults_.clear();
  if (!key.empty()) {
    for (const auto& item : allItems_) {
      // Both sides are lowered, and the key may stand anywhere in the text, even inside a word.
      if (SearchText::lower(item->pureContent()).find(key) != std::string::npos) itemResults_.push_back(item);
    }
    // Descending by id. Where ids have the form dateOf reads, a fixed prefix and year, month and
    // day in fixed width, this puts the latest day first.
    std::sort(itemResults_.begin(), itemResults_.end(),
              [](const auto& a, const auto& b) { return itemId(*a) > itemId(*b); });

    std::vector<std::shared_ptr<EventTable>> reminders;
    std::vector<std::shared_ptr<EventTable>> normal;
    std::vector<std::shared_ptr<EventTable>> countdowns;
    for (const auto& event : allEvents_) {
      const auto kind = event->ev_type.value_or(0);
      // An event without a type counts as 0 and is left out, like any other kind besides these
      // three.
      if (kind != 1 && kind != 2 && kind != 3) continue;
      if (SearchText::lower(event->pureContent()).find(key) == std::string::npos) continue;
      (kind == 2 ? reminders : kind == 3 ? countdowns : normal).push_back(event);
    }
    // Stable, so reminders at the same minute keep their order from the full list.
    std::stable_sort(reminders.begin(), reminders.end(),
                     [](const auto& a, const auto& b) { return minuteOfDay(*a) < minuteOfDay(*b); });
    const auto byText = [](const auto& a, const auto& b) { return a->lineText() < b->lineText(); };
    std::stable_sort(normal.begin(), normal.end(), byText);
    std::stable_sort(countdowns.begin(), countdowns.end(), byText);
    // The groups follow one another: reminders by time of day, then normal events and countdowns,
    // each by text.
    eventResults_ = std::move(reminders);
    eventResults_.insert(eventResults_.end(), normal.begin(), normal.end());
    eventResults_.insert(eventResults_.end(), countdowns.begin(), countdowns.end());
  }
  update();
}

std::optional<std::chrono::year_month_day> SearchController::dateOf(std::string_view uniqueId) {
  using namespace std::chrono;
  // The exact length is checked first, so the fixed positions read below always exist.
  if (uniqueId.size() != kDayPrefix.size() + 8 || !uniqueId.starts_with(kDayPrefix)) return std::nullopt;
  const std::string_view digits = uniqueId.substr(kDayPrefix.size());
  // Signs, spaces and letters are refused here, because the conversion below subtracts '0' without
  // checking.
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  const auto number = [&](std::size_t at, std::size_t n) {
    unsigned v = 0;
    for (char c : digits.substr(at, n)) v = v * 10 + static_cast<unsigned>(c - '0');
    return v;
  };
  const year_month_day date{year{static_cast<int>(number(0, 4))}, month{number(4, 2)}, day{number(6, 2)}};
  // Eight digits need not be a real day: 20230230 splits into 2023, 2 and 30 and is refused here.
  if (!date.ok()) return std::nullopt;
  return date;
}

}  // namespace moravin
