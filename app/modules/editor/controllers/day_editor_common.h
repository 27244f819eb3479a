// What both day editors do alike: dates as "yyyy-MM-dd", the stored text of a day item,
// and the behaviour of the date's event rows above the text (a tap opens the event's
// editor, a check completes this date's occurrence only). No GTK; UI thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "modules/editor/controllers/day_editor_controller.h"
#include "services/calendar/usermodel/event_table.h"
#include "services/calendar/usermodel/item_table.h"

namespace moravin {

class DayEditorCommon final {
 public:
  DayEditorCommon() = delete;

  [[nodiscard]] static std::optional<std::chrono::year_month_day> parseDay(const std::string& text);
  [[nodiscard]] static std::string today();
  // The current UTC time as the records write it.
  [[nodiscard]] static std::string nowUtcText();
  // The item's text with written font lines un-escaped.
  [[nodiscard]] static std::string storedText(const ItemTable& item);
  [[nodiscard]] static std::optional<std::uint32_t> storedBg(const ItemTable& item);
  // The events of a date in the store; empty for a malformed date.
  [[nodiscard]] static std::vector<std::shared_ptr<EventTable>> eventsOf(const std::string& date);

  // The request that opens `event`'s own editor on `date`. After it saved or deleted the
  // event, the day's events are re-read by `reread`, an event sync is asked for when the
  // event left the day, and `done` runs. The caller ties `onDone` to its lifetime.
  [[nodiscard]] static DayEventEditorRequest editRequest(const EventTable& event, const std::string& date,
                                                         std::function<std::vector<std::shared_ptr<EventTable>>()> reread,
                                                         std::function<void()> done);
  // Completes (or reopens) the event's occurrence on `date` only and stores the event;
  // a stored completion plays the completion tone. False when the write failed: the event
  // is as it was and the save warning was shown.
  static bool toggleEventComplete(const std::shared_ptr<EventTable>& event, const std::string& date, bool flag);
};

}  // namespace moravin
