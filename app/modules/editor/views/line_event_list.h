// The events of the edited date above the day's text: one row per event in the text's
// style, with this date's check box, its number (events are counted before the lines),
// its text and the icon of its kind. A check completes only this date's occurrence; a
// click on the text opens the event's editor. Rows come and go with a short slide. UI
// thread.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "res/theme/text_style.h"
#include "services/calendar/usermodel/event_table.h"

namespace moravin {

class ZQRadioBox;

class LineEventList final : public Gtk::Box {
 public:
  struct Options {
    TextStyle textStyle;
    bool todoMode = true;
    bool showIndex = false;
    std::function<bool(const EventTable&)> isCompleted;
    std::function<void(const std::shared_ptr<EventTable>&, bool)> onToggle;
    std::function<void(const std::shared_ptr<EventTable>&)> onTap;
  };

  explicit LineEventList(Options options);
  void setOptions(Options options) { options_ = std::move(options); }
  // Shows these events (the order is theirs).
  void setEvents(const std::vector<std::shared_ptr<EventTable>>& events);
  [[nodiscard]] std::size_t rowCount() const { return rows_.size(); }
  // The check box of event row `index` (nullptr without one).
  [[nodiscard]] ZQRadioBox* check(std::size_t index) const;

 private:
  Options options_;
  std::vector<Gtk::Widget*> rows_;
  std::vector<ZQRadioBox*> checks_;     // by event, nullptr where none
  std::vector<std::string> shownIds_;  // the events' unique ids, by row
  Gtk::Box* list_ = nullptr;
};

}  // namespace moravin
