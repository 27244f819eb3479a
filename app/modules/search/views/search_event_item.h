// The card of a found event: its kind's icon beside the first line (reminder, countdown,
// else the repeat icon) and the event's text with the query marked, on "cardBg" with the
// normal shadow; no date. UI thread.
#pragma once

#include <memory>

#include "modules/search/views/search_card.h"
#include "services/calendar/usermodel/event_table.h"

namespace moravin {

class SearchEventItem final : public SearchCard {
 public:
  SearchEventItem(std::string query, std::shared_ptr<EventTable> event, std::function<void()> onTap);

  [[nodiscard]] const std::shared_ptr<EventTable>& event() const { return event_; }
  // The icon of an event kind.
  [[nodiscard]] static const char* iconOf(std::int64_t kind);

 protected:
  [[nodiscard]] Content content() const override;

 private:
  std::shared_ptr<EventTable> event_;
};

}  // namespace moravin
