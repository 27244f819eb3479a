// The next occurrence of an event's repeat rule at its reminder time, and the integer ids
// of its desktop notifications. Holds no state but the installed work-day source; every
// answer follows the clock and work-day source it is given (RecordClock::now() and the
// installed source by default). The defaults read the settings store: UI thread. With an
// explicit clock reading and a copied source (WorkdayTables) any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/calendar/usermodel/event_table.h"
#include "services/calendar/usermodel/record_clock.h"
#include "utils/date_util/workday_source.h"

namespace moravin {

class CalendarEventHelper {
 public:
  CalendarEventHelper() = delete;

  // The next local date-time at which the event's rule occurs at its reminder time; now
  // when the event has no readable rule or an unknown FREQ. When nothing lies ahead the
  // answer is the series' last occurrence (an ended rule) or today's slot.
  [[nodiscard]] static LocalDateTime getNearestEventDate(const EventTable& event);
  [[nodiscard]] static LocalDateTime getNearestEventDate(const EventTable& event, LocalDateTime now,
                                                         const WorkdaySource& workdays);

  // The source of rest-day settings and legal holidays behind the one-argument form. Until
  // start-up installs one over the settings store and the holiday service, the rest days
  // come from the settings store and no holiday list is known (Monday to Friday work).
  static void setWorkdaySource(std::shared_ptr<const WorkdaySource> source);
  [[nodiscard]] static std::shared_ptr<const WorkdaySource> workdaySource();

  // One search per repeat kind; the custom kinds take their interval n (at least 1).
  [[nodiscard]] static LocalDateTime getNearestNoneDate(const EventTable& event, LocalDateTime now);
  [[nodiscard]] static LocalDateTime getNearestDaylyDate(const EventTable& event, LocalDateTime now);
  [[nodiscard]] static LocalDateTime getNearestWorkdayDate(const EventTable& event, LocalDateTime now,
                                                           const WorkdaySource& workdays);
  [[nodiscard]] static LocalDateTime getNearestWeeklyDate(const EventTable& event, LocalDateTime now);
  [[nodiscard]] static LocalDateTime getNearestMonthlyDate(const EventTable& event, LocalDateTime now);
  [[nodiscard]] static LocalDateTime getNearestMonthLastDayDate(const EventTable& event,
                                                                LocalDateTime now);
  [[nodiscard]] static LocalDateTime getNearestSeasonlyDate(const EventTable& event, LocalDateTime now);
  [[nodiscard]] static LocalDateTime getNearestYearlyDate(const EventTable& event, LocalDateTime now);
  [[nodiscard]] static LocalDateTime getNearestCustomDayDate(const EventTable& event, int64_t n,
                                                             LocalDateTime now);
  [[nodiscard]] static LocalDateTime getNearestCustomWeekDate(const EventTable& event, int64_t n,
                                                              LocalDateTime now);
  [[nodiscard]] static LocalDateTime getNearestCustomMonthDate(const EventTable& event, int64_t n,
                                                               LocalDateTime now);
  [[nodiscard]] static LocalDateTime getNearestCustomYearDate(const EventTable& event, int64_t n,
                                                              LocalDateTime now);
  [[nodiscard]] static LocalDateTime getNearestLegalWorkdayDate(const EventTable& event,
                                                                LocalDateTime now,
                                                                const WorkdaySource& workdays);
  [[nodiscard]] static LocalDateTime getNearestEbbinghausDate(const EventTable& event,
                                                              LocalDateTime now);
  [[nodiscard]] static LocalDateTime getNearestLunarYearlyDate(const EventTable& event,
                                                               LocalDateTime now);

  // The notification id of an event id "event-yyyyMMdd-HHmmss-SSS-f": whole seconds since
  // the epoch of that local date-time, negated when the lunar flag f is 1; 0 for any other
  // text.
  [[nodiscard]] static int64_t uniqueId2Int(std::string_view uniqueId);

  // The id of one advance reminder (index 0-4) of an event: its position among the stored
  // events (the event box's key order) times 100, plus 2, plus the index; the position is
  // -1 when no stored event has that ev_unique_id. The first overload reads the event box;
  // the second takes the stored events' ids in box order.
  [[nodiscard]] static int64_t uniqueId2ReminderId(std::string_view uniqueId, int advanceIndex);
  [[nodiscard]] static int64_t uniqueId2ReminderId(const std::vector<std::string>& storedIds,
                                                   std::string_view uniqueId, int advanceIndex);
};

}  // namespace moravin
