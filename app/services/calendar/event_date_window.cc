/*
 * Resolves index entries to map entries for a stretch of days and keeps them as lists per kind,
 * with a key table beside each. One constructor reads the map and index; the other only filters a
 * wider window. rankTexts and readFacts write integers into the filed entries, so they must run
 * before narrowing for the narrower window to have them.
 */
#include "services/calendar/event_date_window.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "services/calendar/event_text_order.h"

namespace moravin {

EventDateWindow::EventDateWindow(const EventMap& mapEvent, const EventIndex& index, std::chrono::local_days first,
                                 std::chrono::local_days last)
    : firstDay_(first.time_since_epoch().count()), lastDay_(last.time_since_epoch().count()) {
  for (std::size_t k = 0; k < EventIndex::kKindCount; ++k) {
    Kind& kind = kinds_[k];
    for (const auto& [key, entries] : index.cache(static_cast<EventIndex::Kind>(k))) {
      List list{key, {}};
      for (const EventIndex::Entry& entry : entries) {
        // Both ends count: for days 10 to 20, a span of 5 to 10 stays and one of 5 to 9 goes.
        if (entry.lastDay < firstDay_ || entry.firstDay > lastDay_) continue;
        const auto* event = mapEvent.find(entry.id);
        // Skipping missing and null records here lets the later passes dereference filed.event
        // unchecked.
        if (event == nullptr || !*event) continue;
        list.filed.push_back(Filed{event, entry.firstDay, entry.lastDay});
      }
      if (list.filed.empty()) continue;
      kind.byKey.emplace(list.key, kind.lists.size());
      kind.lists.push_back(std::move(list));
    }
  }
}

void EventDateWindow::rankTexts() {
  ranked_ = true;
  // Events filed under several keys (weekly ones on several weekdays) are ranked once.
  std::unordered_map<const EventTable*, std::int32_t> rankOf;
  std::vector<std::pair<const EventTable*, EventTextOrder::Key>> texts;
  for (Kind& kind : kinds_) {
    for (List& list : kind.lists) {
      for (Filed& filed : list.filed) {
        const EventTable& event = **filed.event;
        const std::int64_t type = event.ev_type.value_or(0);
        if (type != 1 && type != 3) continue;
        // The -1 only marks the event as seen, so its line enters the sort once.
        if (rankOf.emplace(&event, -1).second) texts.emplace_back(&event, EventTextOrder::keyOf(event.lineText()));
      }
    }
  }
  std::sort(texts.begin(), texts.end(),
            [](const auto& a, const auto& b) { return EventTextOrder::before(a.second, b.second); });
  std::int32_t rank = -1;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // In sorted order, a line that its predecessor does not sort before equals it and shares its
    // rank: a, a, b get 0, 0, 1.
    if (i == 0 || EventTextOrder::before(texts[i - 1].second, texts[i].second)) ++rank;
    rankOf[texts[i].first] = rank;
  }
  for (Kind& kind : kinds_) {
    for (List& list : kind.lists) {
      for (Filed& filed : list.filed) {
        if (const auto it = rankOf.find(filed.event->get()); it != rankOf.end()) filed.textRank = it->second;
      }
    }
  }
}

void EventDateWindow::readFacts() {
  auto facts = std::make_shared<std::vector<EventFacts>>();
  std::unordered_map<const EventTable*, std::int32_t> placeOf;
  for (Kind& kind : kinds_) {
    for (List& list : kind.lists) {
      for (Filed& filed : list.filed) {
        const EventTable& event = **filed.event;
        // The size before the append is the new facts' place; an event met again keeps its first
        // one.
        const auto [it, added] = placeOf.emplace(&event, static_cast<std::int32_t>(facts->size()));
        if (added) facts->push_back(EventFacts::of(event));
        filed.facts = it->second;
      }
    }
  }
  facts_ = std::move(facts);
}

// Clamps the stretch to the wider one: days 5 to 40 of a window over 10 to 30 give 10 to 30.
EventDateWindow::EventDateWindow(const EventDateWindow& wider, std::chrono::local_days first,
                                 std::chrono::local_days last)
    : firstDay_(std::max(first.time_since_epoch().count(), wider.firstDay_)),
      lastDay_(std::min(last.time_since_epoch().count(), wider.lastDay_)),
      ranked_(wider.ranked_),
      facts_(wider.facts_) {
  for (std::size_t k = 0; k < EventIndex::kKindCount; ++k) {
    Kind& kind = kinds_[k];
    for (const List& from : wider.kinds_[k].lists) {
      List list{from.key, {}};
      for (const Filed& filed : from.filed) {
        if (filed.lastDay < firstDay_ || filed.firstDay > lastDay_) continue;
        // The copied rank and facts place stay valid, since the order of lines is the same and
        // facts_ is shared.
        list.filed.push_back(filed);
      }
      if (list.filed.empty()) continue;
      kind.byKey.emplace(list.key, kind.lists.size());
      kind.lists.push_back(std::move(list));
    }
  }
}

// The pointer leads into this window's own lists, so it must not outlive the window.
const std::vector<EventDateWindow::Filed>* EventDateWindow::find(EventIndex::Kind kind, std::string_view key) const {
  const Kind& lists = kinds_[static_cast<std::size_t>(kind)];
  const auto it = lists.byKey.find(key);
  return it != lists.byKey.end() ? &lists.lists[it->second].filed : nullptr;
}

}  // namespace moravin
