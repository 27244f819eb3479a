/*
 * Turns a repeat rule into a cache and a text key, and files event ids with their day spans there.
 * addEventKey notes the same cache and key in filed_, and deleteEventKey follows those notes
 * without looking at the rule, so the caches and filed_ must change together. Adding does not look
 * for an earlier filing: to refile an event, delete its id first, or it stands in the index twice.
 */
#include "services/calendar/event_index.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace moravin {

namespace {

// "%02d" as the keys are written; the rule's numbers are already range-checked.
std::string twoDigits(int64_t n) { return fmt::format("{:02d}", n); }

// March 5 gives "03-05".
std::string ruleMonthDayKey(int64_t month, int64_t day) { return twoDigits(month) + "-" + twoDigits(day); }

}  // namespace

std::optional<std::pair<EventIndex::Kind, std::string>> EventIndex::keyOf(const RRULE& rule) {
  using Filed = std::pair<Kind, std::string>;
  // Tested before FREQ: a lunar rule without a month or day is not filed at all, instead of
  // falling back to its FREQ.
  if (rule.LUNARFREQ && !rule.LUNARFREQ->empty()) {
    if (!rule.BYMONTH || !rule.BYMONTHDAY) return std::nullopt;
    return Filed{Kind::lunarYear, ruleMonthDayKey(*rule.BYMONTH, *rule.BYMONTHDAY)};
  }
  const std::string freq = rule.FREQ.value_or("");
  if (freq == "DAILY") return Filed{Kind::day, kDayKey};
  if (freq == "WORKDAYLY") return Filed{Kind::workday, kWorkdayKey};
  if (freq == "WEEKLY") {
    // The editor writes one weekday code; the text is the key as it stands.
    if (!rule.BYWEEK || rule.BYWEEK->empty()) return std::nullopt;
    return Filed{Kind::week, *rule.BYWEEK};
  }
  if (freq == "MONTHLY") {
    if (!rule.BYMONTHDAY) return std::nullopt;
    return Filed{Kind::month, twoDigits(*rule.BYMONTHDAY)};
  }
  if (freq == "MONTHLASTDAYLY") return Filed{Kind::monthLastDay, kMonthLastDayKey};
  if (freq == "SEASONLY") {
    if (!rule.BYMONTH || !rule.BYMONTHDAY) return std::nullopt;
    // The month within its quarter, non-negative: April (4) and July (7) give 1, March 0.
    const int64_t inQuarter = ((*rule.BYMONTH % 3) + 3) % 3;
    // Month 4, day 15 gives "01-15", the key that months 1, 7 and 10 share for that day.
    return Filed{Kind::season, ruleMonthDayKey(inQuarter, *rule.BYMONTHDAY)};
  }
  if (freq == "YEARLY") {
    if (!rule.BYMONTH || !rule.BYMONTHDAY) return std::nullopt;
    return Filed{Kind::year, ruleMonthDayKey(*rule.BYMONTH, *rule.BYMONTHDAY)};
  }
  if (freq == "LEGALWORKDAYLY") return Filed{Kind::legalWorkday, kLegalWorkdayKey};
  if (freq == "EBBINGHAUS") return Filed{Kind::ebbinghaus, kEbbinghausKey};
  // Kind::day stands for "no custom kind" here, which is unambiguous because DAILY has already
  // returned above.
  const Kind custom = freq == "CUSTOMDAY"     ? Kind::customDay
                      : freq == "CUSTOMWEEK"  ? Kind::customWeek
                      : freq == "CUSTOMMONTH" ? Kind::customMonth
                      : freq == "CUSTOMYEAR"  ? Kind::customYear
                                              : Kind::day;
  if (custom == Kind::day || !rule.CUSTOMCOUNT) return std::nullopt;
  return Filed{custom, fmt::format("{}", *rule.CUSTOMCOUNT)};
}

// Both sides go together, as notes left in filed_ would name entries that are gone.
void EventIndex::clear() {
  for (Cache& cache : caches_) cache.clear();
  filed_.clear();
}

void EventIndex::addEventKey(const EventTable& event) {
  if (!event.rule || !event.ev_unique_id || event.ev_unique_id->empty()) return;
  auto filed = keyOf(*event.rule);
  if (!filed) return;
  using namespace std::chrono;
  const std::string& id = *event.ev_unique_id;
  Entry entry{id, static_cast<std::int32_t>(floor<days>(event.startDate(/*force=*/false)).time_since_epoch().count()),
              kOpenEnd};
  // The end is cut to its day, so an end at 00:00 still leaves that whole day in the span.
  if (event.occurrenceEnd) {
    entry.lastDay = static_cast<std::int32_t>(floor<days>(*event.occurrenceEnd).time_since_epoch().count());
  }
  caches_[static_cast<std::size_t>(filed->first)][filed->second].push_back(std::move(entry));
  // Moves the key away, so it has to come after the cache look-up that reads it.
  filed_[id].push_back(std::move(*filed));
}

void EventIndex::deleteEventKey(std::string_view uniqueId) {
  if (uniqueId.empty()) return;
  const auto it = filed_.find(std::string(uniqueId));
  if (it == filed_.end()) return;
  // An id appended twice to one list has two notes, and each pass takes out one entry, so none
  // stays behind.
  for (const auto& [kind, key] : it->second) {
    IdList* list = caches_[static_cast<std::size_t>(kind)].find(key);
    if (list == nullptr) continue;
    const auto pos =
        std::find_if(list->begin(), list->end(), [uniqueId](const Entry& entry) { return entry.id == uniqueId; });
    if (pos != list->end()) list->erase(pos);
  }
  filed_.erase(it);
}

}  // namespace moravin
