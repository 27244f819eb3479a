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

  // What an import did with one record.
  enum class Imported {
    saved,      // changed and saved
    unchanged,  // already stored as it is
    skipped,    // nothing to show (no title): not stored
  };
  // The imports answer nullopt (with `error`) when the record cannot be imported: a start
  // outside the range of dates, a rule number that is not one, or a failed write. A title is stored quoted
  // (MarkDown::quoteOutsideText): the desktop's text is never read as line markup. Saves
  // do not notify the views: the caller notifies once after a batch.
  static std::optional<Imported> insertNoRepeatEvent(const SysEvent& event, const Target& target,
                                                     std::string* error = nullptr);
  static std::optional<Imported> insertNoRepeatEventIOS(const SysEventIOS& event, const Target& target,
                                                        std::string* error = nullptr);
  static std::optional<Imported> saveSysCalendar(const SysEvent& event, const Target& target,
                                                 std::string* error = nullptr);
  static std::optional<Imported> saveSysCalendarIOS(const SysEventIOS& event, const Target& target,
                                                    std::string* error = nullptr);

  // The repeat rule as the JSON text of a Recurrence; nullopt for an unreadable rule. The
  // rule's weekdays and month day are counted in the event's own zone (eventTimeZone,
  // startTimeZone) and are moved with the start to the days they fall on here.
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
