// What the reminder and countdown tabs share: the active events of one kind in the order
// the event service gives them (upcoming soonest first, then past ones, latest first), the
// edit mode, the deletion of a card's event, and the last known window width for the
// number of columns. Reloads on every event-service notification and rebuilds the tab on
// a change of the tint keys. No GTK; UI thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/controller.h"
#include "services/calendar/usermodel/e_event_type.h"
#include "services/calendar/usermodel/event_table.h"

namespace moravin {

class CalendarEventService;

class EventTabController : public Controller {
 public:
  static constexpr double kColumnWidth = 400;  // times scaleFactor
  static constexpr int kDefaultColumns = 3;    // before the first size read

  struct Deps {
    CalendarEventService* events = nullptr;  // nullptr: the registered one
    // Whether the stored account is a member of a shared account ("share", "sub_share").
    std::function<bool()> sharedMember;
  };

  EventTabController(EEventType kind, Deps deps);

  [[nodiscard]] EEventType kind() const { return kind_; }
  [[nodiscard]] const std::vector<std::shared_ptr<EventTable>>& events() const { return events_; }
  [[nodiscard]] bool editMode() const { return editMode_; }
  void setEditMode(bool on);
  void closeEditMode();
  // Soft-deletes the event, asks for an event sync with its tip, then tells the listeners
  // of the event service (which reloads both tabs).
  void deleteEvent(const std::shared_ptr<EventTable>& event);
  // The window's new width (a move or resize of the window); rebuilds.
  void onWindowMove(std::optional<double> windowWidth);
  [[nodiscard]] int columnCount() const;
  // Columns for a window width: the width over 400 scaled, at least 1; none gives 3.
  [[nodiscard]] static int columnCount(std::optional<double> windowWidth, double scale);
  void load();
  // Rebuilds the cards when the local day moved on since the last look: their day counts
  // and next dates are relative to today. Checked each minute while the tab lives.
  void checkNewDay();

 protected:
  void onInit() override;

 private:
  [[nodiscard]] CalendarEventService& service() const;

  EEventType kind_;
  Deps deps_;
  std::vector<std::shared_ptr<EventTable>> events_;
  bool editMode_ = false;
  std::optional<double> windowWidth_;
  std::string shownDay_;
};

}  // namespace moravin
