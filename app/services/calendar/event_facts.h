// What the events-of-a-date filter reads of one event, read once: a long run of dates
// (the agenda's) tests the same few hundred events on every date, and going back to each
// record for its sub-account, start (a memo checked against its text) and kind each time
// is most of that work. Plain values; any thread may read them.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "services/calendar/usermodel/event_table.h"
#include "services/calendar/usermodel/record_clock.h"

namespace moravin {

struct EventFacts {
  std::optional<std::int64_t> uid;            // u_id
  bool hasContent = false;                    // ev_content present and not empty
  bool hasDeleteDates = false;                // removed occurrences listed: check them
  bool hasCompleteDates = false;              // completed occurrences listed: check them
  std::int64_t type = 0;                      // ev_type, 0 when absent
  std::int64_t reminderMinutes = 0;           // reminder time of day in minutes, 0 without one
  LocalDateTime start{};                      // startDate(false)
  std::chrono::local_days startDay{};         // its day
  std::optional<LocalDateTime> occurrenceEnd;

  // The facts of `event` as they stand; its start-date memo is read (and filled when
  // empty), so the caller's thread must be the record's.
  [[nodiscard]] static EventFacts of(const EventTable& event);
  // The reminder time of day in minutes; 0 without a reminder.
  [[nodiscard]] static std::int64_t reminderMinutesOf(const EventTable& event);
};

}  // namespace moravin
