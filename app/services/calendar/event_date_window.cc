#include "services/calendar/event_date_window.h"

#include <algorithm>
#include <utility>

namespace moravin {

EventDateWindow::EventDateWindow(const EventMap& mapEvent, const EventIndex& index, std::chrono::local_days first,
                                 std::chrono::local_days last)
    : firstDay_(first.time_since_epoch().count()), lastDay_(last.time_since_epoch().count()) {
  for (std::size_t k = 0; k < EventIndex::kKindCount; ++k) {
    Kind& kind = kinds_[k];
    for (const auto& [key, entries] : index.cache(static_cast<EventIndex::Kind>(k))) {
      List list{key, {}};
      for (const EventIndex::Entry& entry : entries) {
        if (entry.lastDay < firstDay_ || entry.firstDay > lastDay_) continue;
        const auto* event = mapEvent.find(entry.id);
        if (event == nullptr || !*event) continue;
        list.filed.push_back(Filed{event, entry.firstDay, entry.lastDay});
      }
      if (list.filed.empty()) continue;
      kind.byKey.emplace(list.key, kind.lists.size());
      kind.lists.push_back(std::move(list));
    }
  }
}

EventDateWindow::EventDateWindow(const EventDateWindow& wider, std::chrono::local_days first,
                                 std::chrono::local_days last)
    : firstDay_(std::max(first.time_since_epoch().count(), wider.firstDay_)),
      lastDay_(std::min(last.time_since_epoch().count(), wider.lastDay_)) {
  for (std::size_t k = 0; k < EventIndex::kKindCount; ++k) {
    Kind& kind = kinds_[k];
    for (const List& from : wider.kinds_[k].lists) {
      List list{from.key, {}};
      for (const Filed& filed : from.filed) {
        if (filed.lastDay < firstDay_ || filed.firstDay > lastDay_) continue;
        list.filed.push_back(filed);
      }
      if (list.filed.empty()) continue;
      kind.byKey.emplace(list.key, kind.lists.size());
      kind.lists.push_back(std::move(list));
    }
  }
}

const std::vector<EventDateWindow::Filed>* EventDateWindow::find(EventIndex::Kind kind, std::string_view key) const {
  const Kind& lists = kinds_[static_cast<std::size_t>(kind)];
  const auto it = lists.byKey.find(key);
  return it != lists.byKey.end() ? &lists.lists[it->second].filed : nullptr;
}

}  // namespace moravin
