// The agenda list and the events of a date over maps handed in (copies on the agenda
// worker, the event service's own maps for the month grid), with the work days given as
// weekday numbers. Stateless; the thread is the caller's and Options must be safe on it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/calendar/calendar_data_context.h"
#include "services/calendar/event_date_window.h"
#include "services/calendar/event_index.h"
#include "services/calendar/event_snapshot.h"
#include "services/calendar/model/calendar_list_item.h"
#include "services/calendar/usermodel/event_table.h"
#include "services/calendar/usermodel/item_table.h"
#include "services/calendar/usermodel/record_clock.h"
#include "utils/date_util/workday_source.h"

namespace moravin {

// The solar date of a lunar date (not a leap month); none when it does not exist.
using SolarLookup = std::function<std::optional<std::chrono::year_month_day>(int year, int month, int day)>;

class CalendarListHelper {
 public:
  // What the query reads besides the maps. A worker cannot read the settings store or the
  // holiday service, so these travel with its input.
  struct Options {
    bool completeSort = true;                       // "cell_complete_sort", true when unset
    std::shared_ptr<const WorkdaySource> holidays;  // legal-holiday lists; none: Monday to Friday work
    LunarLookup lunar;                              // none: no lunar events
    SolarLookup solar;                              // none: lunar yearly events give no dates

    // The running application's values, taken on the UI thread. For a worker, replace
    // `holidays` by a copy (WorkdayTables) that is safe to read there.
    [[nodiscard]] static Options capture(const CalendarDataContext& context);
  };

  // Everything the agenda list is built from. The records are read-only copies shared
  // with no record the UI thread changes (the services' snapshots, or made by detach());
  // any number of workers may read them at once. None stands for no records.
  struct Input {
    using Items = std::vector<std::shared_ptr<ItemTable>>;
    std::int64_t subUid = 0;                        // the current sub-account
    std::shared_ptr<const Items> localList;         // its day items
    std::shared_ptr<const EventSnapshot> events;    // every loaded event, the active ones, the index
    std::vector<int> workdays;                      // weekday numbers 1..7 that are work days
    Options options;
    LocalDateTime now{};

    // A copy sharing no record with the caller's: day items and events are copied, and
    // the active list points into the copied map (an event missing there is copied on its own).
    [[nodiscard]] static Input detach(std::int64_t subUid, const std::vector<std::shared_ptr<ItemTable>>& items,
                                      const std::vector<std::shared_ptr<EventTable>>& events,
                                      const EventMap& mapEvent, const EventIndex& index, std::vector<int> workdays,
                                      Options options, LocalDateTime now);
  };

  // What the date generators read besides the event.
  struct Frame {
    LocalDateTime now{};                  // a date counts toward the look-ahead when its 00:00 is not before now
    std::vector<int> workdays;            // for the work-day kind
    const WorkdaySource* holidays = nullptr;  // for the legal-work-day kind; none: Monday to Friday
    SolarLookup solar;                    // for the lunar yearly kind
  };

  // A generator stops after this many candidate dates even when fewer than three lie
  // ahead: 400 years of days, more than any real rule needs, so a rule that accepts no
  // date (work days without any work day, a lunar date that never converts) ends.
  static constexpr long kMaxCandidates = 146'097;
  // Occurrences at or after now that a generator looks ahead for.
  static constexpr int kLookAhead = 3;

  CalendarListHelper() = delete;

  // A copy of the events for another thread. A plain copy of the map would share the
  // records, whose line-text and start-date memos a query fills in, so the worker and the
  // UI thread would write the same records; this one owns copies of them, their memos
  // filled (EventSnapshot::readOnlyCopy).
  [[nodiscard]] static EventMap detachedCopy(const EventMap& mapEvent);

  // The events of `date` in sub-account `subUid`, ordered as the event service orders
  // them; a work day is a date whose weekday (1 Monday .. 7 Sunday) is in `workdays`.
  // The lunar candidates come after the legal-work-day and review-day ones, which
  // changes only the order of events with equal sort keys. `window`, when given, holds
  // the filed events of a stretch of days looked up from the same map and index.
  [[nodiscard]] static std::vector<std::shared_ptr<EventTable>> getEventsByDate(
      std::chrono::year_month_day date, std::int64_t subUid, const EventMap& mapEvent, const EventIndex& index,
      const std::vector<int>& workdays, const Options& options, const EventDateWindow* window = nullptr);

  // The agenda list, newest date first: one entry per non-empty day item (its lines,
  // colour and events), one per generated occurrence date on which events show, and
  // today. A day item whose unique id is not "zqcal_mdays_" + a valid yyyyMMdd is
  // skipped and logged.
  [[nodiscard]] static std::vector<CalendarListItem> getCalendarListItems(const Input& input);

  // Occurrence dates, oldest first. The generators work on day numbers; texts are made
  // only where they are shown or compared.
  using Days = std::vector<std::chrono::sys_days>;

  // The occurrence dates ("yyyy-MM-dd", oldest first) of one event from its start up to
  // its end or the third one whose 00:00 is not before now; none without a rule or for
  // an unknown FREQ. Month and year steps count from the first date each time (31 January
  // monthly: 29 February, 31 March, 30 April).
  [[nodiscard]] static std::vector<std::string> getEventDateList(const EventTable& event, const Frame& frame);
  // The same dates as days.
  [[nodiscard]] static Days getEventDays(const EventTable& event, const Frame& frame);

  [[nodiscard]] static Days getEventDatesNone(const EventTable& event);
  [[nodiscard]] static Days getEventDatesDaily(const EventTable& event, const Frame& frame);
  [[nodiscard]] static Days getEventDatesWorkday(const EventTable& event, const Frame& frame);
  [[nodiscard]] static Days getEventDatesWeekly(const EventTable& event, const Frame& frame);
  [[nodiscard]] static Days getEventDatesMonthly(const EventTable& event, const Frame& frame);
  [[nodiscard]] static Days getEventDatesMonthLastDay(const EventTable& event,
                                                                         const Frame& frame);
  [[nodiscard]] static Days getEventDatesSeasonly(const EventTable& event, const Frame& frame);
  [[nodiscard]] static Days getEventDatesYearly(const EventTable& event, const Frame& frame);
  [[nodiscard]] static Days getEventDatesCustomDay(const EventTable& event, const Frame& frame);
  [[nodiscard]] static Days getEventDatesCustomWeek(const EventTable& event, const Frame& frame);
  [[nodiscard]] static Days getEventDatesCustomMonth(const EventTable& event,
                                                                        const Frame& frame);
  [[nodiscard]] static Days getEventDatesCustomYear(const EventTable& event, const Frame& frame);
  [[nodiscard]] static Days getEventDatesLegalWorkday(const EventTable& event,
                                                                         const Frame& frame);
  [[nodiscard]] static Days getEventDatesEbbinghaus(const EventTable& event, const Frame& frame);
  [[nodiscard]] static Days getEventDatesLunarYearly(const EventTable& event,
                                                                        const Frame& frame);
};

}  // namespace moravin
