// What the reminder and countdown tabs share: the active events of one kind in the order
// the event service gives them (upcoming soonest first, then past ones, latest first), the
// deletion of a card's event, and (from the card tabs' base) the edit mode and the number
// of columns. Reloads on every event-service notification. No GTK; UI thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modules/notify/controllers/card_tab_controller.h"
#include "services/calendar/usermodel/e_event_type.h"
#include "services/calendar/usermodel/event_table.h"

namespace moravin {

class CalendarEventService;

class EventTabController : public CardTabController {
 public:
  static constexpr double kColumnWidth = 400;  // times scaleFactor

  struct Deps {
    CalendarEventService* events = nullptr;  // nullptr: the registered one
    // Whether the stored account is a member of a shared account ("share", "sub_share").
    std::function<bool()> sharedMember;
  };

  EventTabController(EEventType kind, Deps deps);

  [[nodiscard]] EEventType kind() const { return kind_; }
  // The tab's events in the service's order, read at the first call after a load(): a tab
  // that is not shown sorts nothing (thousands of next occurrences at every start).
  [[nodiscard]] const std::vector<std::shared_ptr<EventTable>>& events() const;
  // Soft-deletes the event, asks for an event sync with its tip, then tells the listeners
  // of the event service (which reloads both tabs). A failed write shows the save warning
  // and leaves the card.
  void deleteEvent(const std::shared_ptr<EventTable>& event);
  using CardTabController::columnCount;
  // Columns for a window width: the width over 400 scaled, at least 1; none gives 3.
  [[nodiscard]] static int columnCount(std::optional<double> windowWidth, double scale) {
    return CardTabController::columnCount(windowWidth, scale, kColumnWidth);
  }
  // Drops the list: the next events() reads it from the service again.
  void load();
  // Rebuilds the cards when the local day moved on since the last look: their day counts
  // and next dates are relative to today. Called when the day clock tells a new day.
  void checkNewDay();

 protected:
  void onInit() override;

 private:
  [[nodiscard]] CalendarEventService& service() const;

  EEventType kind_;
  Deps deps_;
  mutable std::optional<std::vector<std::shared_ptr<EventTable>>> events_;  // absent until read
  std::string shownDay_;
};

}  // namespace moravin
