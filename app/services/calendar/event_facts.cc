/*
 * Copies what the date filter needs from an event into plain values, which later edits of the
 * event do not reach.
 */
#include "services/calendar/event_facts.h"

namespace moravin {

EventFacts EventFacts::of(const EventTable& event) {
  EventFacts facts;
  facts.uid = event.u_id;
  facts.hasContent = event.ev_content && !event.ev_content->empty();
  facts.hasDeleteDates = !event.info.deleteDates().empty();
  facts.hasCompleteDates = !event.info.completeDates().empty();
  facts.type = event.ev_type.value_or(0);
  facts.reminderMinutes = reminderMinutesOf(event);
  facts.start = event.startDate(/*force=*/false);
  // Rounds down, so a start before 1970 still falls on its own day.
  facts.startDay = std::chrono::floor<std::chrono::days>(facts.start);
  facts.occurrenceEnd = event.occurrenceEnd;
  return facts;
}

std::int64_t EventFacts::reminderMinutesOf(const EventTable& event) {
  if (!event.reminder) return 0;
  // 9 h 30 min gives 570; a missing part counts as 0.
  return event.reminder->h.value_or(0) * 60 + event.reminder->m.value_or(0);
}

}  // namespace moravin
