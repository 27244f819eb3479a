// The filed events of the occurrence index whose span meets a stretch of days, each looked
// up once: a grid page asks for the events of each of its dates in turn, and most filed
// events (one-off ones above all) lie outside the page. Refers to the map and index it
// was made from, which must not change while it is in use; the thread is theirs.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "services/calendar/event_facts.h"
#include "services/calendar/event_index.h"
#include "services/calendar/usermodel/event_table.h"

namespace moravin {

class EventDateWindow {
 public:
  // One filed event found in the map, with the span it was filed with.
  struct Filed {
    const std::shared_ptr<EventTable>* event = nullptr;  // the map's own entry, never empty
    std::int32_t firstDay = 0;
    std::int32_t lastDay = EventIndex::kOpenEnd;
    // Normal events and countdowns in a ranked window: the place of the event's line
    // among the lines of all the window's events (equal lines, equal places); -1 else.
    std::int32_t textRank = -1;
    // After readFacts(): the place of the event's facts in facts(); -1 else.
    std::int32_t facts = -1;
  };
  // The part of one list of the index that meets the stretch, in the list's order.
  struct List {
    std::string_view key;  // the index's key
    std::vector<Filed> filed;
  };

  // The stretch from `first` to `last`, both included.
  EventDateWindow(const EventMap& mapEvent, const EventIndex& index, std::chrono::local_days first,
                  std::chrono::local_days last);

  // The part of `wider` that meets the stretch from `first` to `last` (which should lie
  // within it): no event is looked up again, so a long run of stretches costs one look-up
  // per event. Refers to the map entries `wider` refers to.
  EventDateWindow(const EventDateWindow& wider, std::chrono::local_days first, std::chrono::local_days last);

  // Ranks the lines of the normal events and countdowns, so that the events of each date
  // sort by an integer instead of by their texts: worth its one sort of every line over a
  // long run of dates (the agenda's), not over a page. Windows narrowed from this one
  // keep the ranks.
  void rankTexts();
  [[nodiscard]] bool ranked() const { return ranked_; }

  // Reads the date-filter facts of every event once, for the same long runs of dates.
  // Windows narrowed from this one share them.
  void readFacts();
  // The facts of a filed event of this window; none before readFacts().
  [[nodiscard]] const EventFacts* factsOf(const Filed& filed) const {
    return filed.facts >= 0 && facts_ ? &(*facts_)[static_cast<std::size_t>(filed.facts)] : nullptr;
  }

  // Whether the day (days since 1970-01-01) lies in the stretch.
  [[nodiscard]] bool covers(std::int64_t dayNumber) const { return dayNumber >= firstDay_ && dayNumber <= lastDay_; }
  // The list of `key` in the cache of `kind`; none when no event of it meets the stretch.
  [[nodiscard]] const std::vector<Filed>* find(EventIndex::Kind kind, std::string_view key) const;
  // Every list of the cache of `kind` that meets the stretch, in the cache's key order.
  [[nodiscard]] const std::vector<List>& lists(EventIndex::Kind kind) const {
    return kinds_[static_cast<std::size_t>(kind)].lists;
  }

 private:
  struct Kind {
    std::vector<List> lists;
    std::unordered_map<std::string_view, std::size_t> byKey;  // index into lists
  };

  std::array<Kind, EventIndex::kKindCount> kinds_;
  std::int64_t firstDay_ = 0;
  std::int64_t lastDay_ = -1;
  bool ranked_ = false;
  std::shared_ptr<const std::vector<EventFacts>> facts_;
};

}  // namespace moravin
