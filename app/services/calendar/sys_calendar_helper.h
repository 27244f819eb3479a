// Turns events of the desktop's calendar into the system's own data: a one-off event
// becomes a line of its start day's item marked with the event's id ("[aid:" or "[iid:"),
// a repeating one an event whose extras carry the id (SYSHASH). Importing an event again
// finds what the earlier import made through these marks and updates it in place. Both
// record forms are handled; each operation has a twin ending in "IOS". UI thread.
#pragma once

#include <optional>
#include <string>

#include "services/calendar/calendar_account.h"
#include "services/calendar/calendar_data_context.h"
#include "services/calendar/sysmodel/sys_event.h"
#include "services/calendar/sysmodel/sys_event_ios.h"
#include "utils/date_util/clock.h"

namespace moravin {

class CalendarDataService;
class CalendarEventService;

class SysCalendarHelper final {
 public:
  SysCalendarHelper() = delete;

  // Where imports go. All members outlive the call.
  struct Target {
    CalendarDataService& items;
    CalendarEventService& events;
    const CalendarAccount& account;
    const CalendarDataContext& context;
    const Clock& clock;
    // The registered data services with the signed-in account and the system clock.
    [[nodiscard]] static Target registered();
  };

  // The imports answer true when they changed and saved something, false when nothing
  // needed to change, and nullopt (with `error`) when the record cannot be imported: a
  // start outside the range of dates, a rule number that is not one, or a failed write.
  // Saves do not notify the views: the caller notifies once after a batch (whose own
  // write the caller checks).
  static std::optional<bool> insertNoRepeatEvent(const SysEvent& event, const Target& target,
                                                 std::string* error = nullptr);
  static std::optional<bool> insertNoRepeatEventIOS(const SysEventIOS& event, const Target& target,
                                                    std::string* error = nullptr);
  static std::optional<bool> saveSysCalendar(const SysEvent& event, const Target& target,
                                             std::string* error = nullptr);
  static std::optional<bool> saveSysCalendarIOS(const SysEventIOS& event, const Target& target,
                                                std::string* error = nullptr);

  // The repeat rule as the JSON text of a Recurrence; nullopt for an unreadable rule.
  [[nodiscard]] static std::optional<std::string> makeRecurrence(const SysEvent& event, std::string* error = nullptr);
  [[nodiscard]] static std::optional<std::string> makeRecurrenceIOS(const SysEventIOS& event,
                                                                    std::string* error = nullptr);
  // A reminder at the start's local time of day on the day itself ("P0DT9H30M0S").
  [[nodiscard]] static std::string makeReminder(const SysEvent& event);
  [[nodiscard]] static std::string makeReminderIOS(const SysEventIOS& event);
  // Default extras whose SYSHASH is "aid:" / "iid:" + the id text (none without an id).
  [[nodiscard]] static std::string makeInfo(const SysEvent& event);
  [[nodiscard]] static std::string makeInfoIOS(const SysEventIOS& event);

  // Whether a rule text means a one-off event ("" or "null").
  [[nodiscard]] static bool isNoRepeat(const std::optional<std::string>& rule);
};

}  // namespace moravin
