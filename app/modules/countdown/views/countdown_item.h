// A countdown card: the event's text and repeat, the days to its next occurrence (or
// "passed" days) and that date, on the colour and picture of its countdown kind. Built
// afresh on every rebuild of the tab. UI thread.
#pragma once

#include <gdkmm/pixbuf.h>

#include <memory>
#include <string>

#include "modules/notify/views/event_tab_item.h"
#include "services/calendar/usermodel/e_countdown_type.h"
#include "services/calendar/usermodel/event_table.h"
#include "utils/date_util/date_time.h"

namespace moravin {

class CountdownItem final : public EventTabItem {
 public:
  CountdownItem(std::shared_ptr<EventTable> event, EventTabItemActions actions, const DateTime& now);

  // The day count's runs: prefix ("" or the "passed" text), the number and the unit.
  struct DayCount {
    std::string prefix;
    int days = 0;
  };
  [[nodiscard]] static DayCount dayCount(const DateTime& nearest, const DateTime& now);
  [[nodiscard]] static ECountdownType kindOf(const EventTable& event);
  [[nodiscard]] const std::string& countText() const { return countText_; }

 private:
  // The kind's picture behind the texts, as high as the card, its right edge 110 in
  // from the card's; rendered again only when the card's height changes.
  bool drawBackground(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);

  std::string countText_;
  std::string backgroundPath_;
  Glib::RefPtr<Gdk::Pixbuf> background_;
};

}  // namespace moravin
