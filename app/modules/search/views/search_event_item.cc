/*
 * Turns the shared event record into the text and icon its base card shows, reading the record
 * afresh at each content() call.
 */
#include "modules/search/views/search_event_item.h"

namespace moravin {

SearchEventItem::SearchEventItem(std::string query, std::shared_ptr<EventTable> event, std::function<void()> onTap)
    : SearchCard(std::move(query), std::move(onTap)), event_(std::move(event)) {}

const char* SearchEventItem::iconOf(std::int64_t kind) {
  if (kind == 2) return "iconvNotify";
  if (kind == 3) return "iconvCountdown";
  return "iconvRepeat";
}

SearchCard::Content SearchEventItem::content() const {
  // A missing kind counts as 1, which iconOf answers with the repeat icon.
  return Content{.body = event_->ev_content.value_or(""), .icon = iconOf(event_->ev_type.value_or(1))};
}

}  // namespace moravin
