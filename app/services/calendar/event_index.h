// The occurrence index of the active events: fourteen caches, one per kind of repeat rule,
// from a key derived from the rule to the unique ids of the events with that key, so that
// the events of a date come from a few look-ups. It also remembers where each id was
// filed, so that taking an event out touches only its own lists. Copyable value (a worker
// gets a copy); one thread at a time.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "services/calendar/insertion_map.h"
#include "services/calendar/usermodel/event_table.h"
#include "services/calendar/usermodel/rrule.h"

namespace moravin {

// Every loaded event (active or deleted) by ev_unique_id.
using EventMap = InsertionMap<std::shared_ptr<EventTable>>;

class EventIndex {
 public:
  // One filed event: its unique id, and the first and last local day it can show on (as
  // days since 1970-01-01) as they stood when it was filed, so that a date query skips
  // events outside their span without looking them up.
  struct Entry {
    std::string id;
    std::int32_t firstDay = 0;
    std::int32_t lastDay = kOpenEnd;
  };
  static constexpr std::int32_t kOpenEnd = INT32_MAX;  // a series without an end

  using IdList = std::vector<Entry>;
  using Cache = InsertionMap<IdList>;

  enum class Kind : int {
    day,
    week,
    workday,
    month,
    monthLastDay,
    season,
    year,
    lunarYear,
    customDay,
    customWeek,
    customMonth,
    customYear,
    legalWorkday,
    ebbinghaus,
  };
  static constexpr std::size_t kKindCount = 14;

  // The fixed keys of the caches that hold one list.
  static constexpr const char* kDayKey = "mapkey_day";
  static constexpr const char* kWorkdayKey = "mapkey_workday";
  static constexpr const char* kMonthLastDayKey = "mapkey_monthlastday";
  static constexpr const char* kLegalWorkdayKey = "mapkey_legalworkday";
  static constexpr const char* kEbbinghausKey = "mapkey_ebbinghaus";

  // The cache and key an event with this rule is filed under; none when such an event is
  // not indexed (no rule kind of the index, or a field the key needs is missing). A lunar
  // rule wins over its FREQ.
  [[nodiscard]] static std::optional<std::pair<Kind, std::string>> keyOf(const RRULE& rule);

  [[nodiscard]] const Cache& cache(Kind kind) const { return caches_[static_cast<std::size_t>(kind)]; }
  [[nodiscard]] const Cache& mapDayCache() const { return cache(Kind::day); }
  [[nodiscard]] const Cache& mapWeekCache() const { return cache(Kind::week); }
  [[nodiscard]] const Cache& mapWorkdayCache() const { return cache(Kind::workday); }
  [[nodiscard]] const Cache& mapMonthCache() const { return cache(Kind::month); }
  [[nodiscard]] const Cache& mapMonthLastDayCache() const { return cache(Kind::monthLastDay); }
  [[nodiscard]] const Cache& mapSeasonCache() const { return cache(Kind::season); }
  [[nodiscard]] const Cache& mapYearCache() const { return cache(Kind::year); }
  [[nodiscard]] const Cache& mapLunarYearCache() const { return cache(Kind::lunarYear); }
  [[nodiscard]] const Cache& mapCustomDayCache() const { return cache(Kind::customDay); }
  [[nodiscard]] const Cache& mapCustomWeekCache() const { return cache(Kind::customWeek); }
  [[nodiscard]] const Cache& mapCustomMonthCache() const { return cache(Kind::customMonth); }
  [[nodiscard]] const Cache& mapCustomYearCache() const { return cache(Kind::customYear); }
  [[nodiscard]] const Cache& mapLegalWorkdayCache() const { return cache(Kind::legalWorkday); }
  [[nodiscard]] const Cache& mapEbbinghausCache() const { return cache(Kind::ebbinghaus); }

  // Empties every cache (keys included).
  void clear();

  // Appends the event's unique id (with its span: start date to the day of occurrenceEnd) to
  // the list of its key (the list is made when absent). Nothing for an empty id, a missing
  // rule or a rule the index does not file. Saving an event files it afresh.
  void addEventKey(const EventTable& event);

  // Removes the id from every list it was appended to (the first equal element of each).
  // Whatever the event's rule is now; a list left empty keeps its key.
  void deleteEventKey(std::string_view uniqueId);

 private:
  std::array<Cache, kKindCount> caches_;
  // Unique id -> the (cache, key) lists it was appended to, one entry per append.
  std::unordered_map<std::string, std::vector<std::pair<Kind, std::string>>> filed_;
};

}  // namespace moravin
