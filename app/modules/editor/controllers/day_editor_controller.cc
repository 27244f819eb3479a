/*
 * Holds the date, the day's events and the background colour that an editor shows. Actions that
 * replace the open text save it first and stop when saving fails; only then do they load and call
 * update. Other editors and the history are opened through the callbacks in deps_, and their
 * answers come back wrapped in this controller's lifetime.
 */
#include "modules/editor/controllers/day_editor_controller.h"

#include <algorithm>
#include <utility>

#include "modules/editor/controllers/day_editor_common.h"

namespace moravin {

DayEditorController::DayEditorController(std::string date, Deps deps, bool eventsInSheet)
    : requestedDate_(std::move(date)), deps_(std::move(deps)), eventsInSheet_(eventsInSheet) {}

void DayEditorController::resolveDate(const std::string& date) {
  editorDate_ = date;
  if (editorDate_.empty() && deps_.routeDate) editorDate_ = deps_.routeDate();
  // A malformed date goes straight to today; the route's date is asked for only when the given one
  // is empty, and is checked here as well.
  if (!DayEditorCommon::parseDay(editorDate_)) editorDate_ = DayEditorCommon::today();
}

void DayEditorController::readDayEvents() { dayEvents_ = DayEditorCommon::eventsOf(editorDate_); }

void DayEditorController::changeDate(const std::string& date) {
  // The open text of the shown date is kept before another is loaded.
  if (!saveData()) return;
  load(date);
  update();
}

bool DayEditorController::isEventUpdated() const {
  return std::any_of(dayEvents_.begin(), dayEvents_.end(),
                     [](const auto& event) { return event->ev_mtime.value_or(false); });
}

void DayEditorController::toggleBgColor(std::optional<std::uint32_t> color) {
  if (refuseReadonly()) return;
  // No colour clears the background. The choice is only held here; this method does not save it.
  bgColor_ = color;
  update();
}

void DayEditorController::history() {
  if (refuseReadonly()) return;
  if (!deps_.openHistory) return;
  // Saved first, so the history lists the open text and a restore replaces it.
  if (!saveData()) return;
  // A day without an item passes an empty id.
  deps_.openHistory(itemTable_ ? itemTable_->it_unique_id.value_or("") : std::string(),
                    lifetime().wrap<>([this] {
                      load(editorDate_);
                      update();
                    }));
}

void DayEditorController::onTapEvent(const std::shared_ptr<EventTable>& event) {
  if (refuseReadonly()) return;
  if (!event || !deps_.openEventEditor) return;
  DayEventEditorRequest request = DayEditorCommon::editRequest(
      *event, editorDate_,
      [this] {
        // Refreshes the member before returning a copy, so the update that follows shows the new
        // list.
        readDayEvents();
        return dayEvents_;
      },
      [this] { update(); });
  // Both callbacks above capture a bare `this`, so the finished onDone is wrapped before it leaves
  // the controller.
  request.onDone = lifetime().wrap<const std::string&>(std::move(request.onDone));
  request.bottomSheet = eventsInSheet_;
  deps_.openEventEditor(std::move(request));
}

bool DayEditorController::isEventCompleted(const EventTable& event) const {
  return event.info.isCompleteDate(editorDate_);
}

}  // namespace moravin
