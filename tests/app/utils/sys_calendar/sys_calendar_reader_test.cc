/*
 * Feeds short hand-written iCalendar events to SysCalendarReader and checks the record that comes
 * back, then the hash code made from a calendar and an event. Where times matter, the zone is held
 * at Asia/Shanghai, so UTC and local values lie eight hours apart and a mix-up shows. Events the
 * reader leaves out come back as an empty optional.
 */
#include "utils/sys_calendar/sys_calendar_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/scoped_time_zone.h"
#include "utils/date_util/date_time.h"

namespace moravin {
namespace {

std::string vevent(const std::string& body) {
  return "BEGIN:VEVENT\r\nUID:u1\r\nSUMMARY:Title\r\n" + body + "END:VEVENT\r\n";
}

// Reads the wall time in the zone in force when it is called, so the ScopedTimeZone has to stand
// before the cases are built.
std::int64_t local(int y, int m, int d, int h = 0, int mi = 0) {
  return DateTime::local(y, m, d, h, mi).millisecondsSinceEpoch();
}

TEST(SysCalendarReader, StartsAndEndsResolveTheirZones) {
  test::ScopedTimeZone zone("Asia/Shanghai");
  struct Case {
    const char* name;
    std::string body;
    std::int64_t start;
    std::int64_t end;
    int allDay;
    const char* zone;  // the start's zone, nullptr for a local start
  };
  // Shanghai is UTC+8, so 01:30Z is 09:30 there. Berlin is on summer time (UTC+2) on 1 April:
  // 10:00 is 08:00Z, which is 16:00 in Shanghai. With no DTEND the end equals the start.
  const Case cases[] = {
      {"all day: local midnight", "DTSTART;VALUE=DATE:20240322\r\nDTEND;VALUE=DATE:20240323\r\n",
       local(2024, 3, 22), local(2024, 3, 23), 1, nullptr},
      {"utc", "DTSTART:20240321T013000Z\r\nDTEND:20240321T023000Z\r\n", local(2024, 3, 21, 9, 30),
       local(2024, 3, 21, 10, 30), 0, "UTC"},
      {"named zone", "DTSTART;TZID=Europe/Berlin:20240401T100000\r\n", local(2024, 4, 1, 16), local(2024, 4, 1, 16),
       0, "Europe/Berlin"},
      {"floating: local", "DTSTART:20240321T093000\r\nDTEND:20240321T100000\r\n", local(2024, 3, 21, 9, 30),
       local(2024, 3, 21, 10), 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto event = SysCalendarReader::recordOf(vevent(c.body), "cal");
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->record["start"], c.start);
    EXPECT_EQ(event->record["end"], c.end);
    EXPECT_EQ(event->record["allDay"], c.allDay);
    EXPECT_EQ(event->record["title"], "Title");
    EXPECT_EQ(event->record["hasAlarm"], 0);
    EXPECT_FALSE(event->record.contains("rRule"));
    // A UTC start reports "UTC", while a date or floating start must leave the key out altogether.
    if (c.zone) {
      EXPECT_EQ(event->record.value("eventTimeZone", ""), c.zone);
    } else {
      EXPECT_FALSE(event->record.contains("eventTimeZone"));
    }
  }
}

TEST(SysCalendarReader, RulesAlarmsAndLeftOutEvents) {
  test::ScopedTimeZone zone("Asia/Shanghai");
  // Only UNTIL is rewritten, to the last second of its local day and without the Z; the rule's
  // other parts stay as they were.
  const auto weekly = SysCalendarReader::recordOf(
      vevent("DTSTART:20240321T013000Z\r\nRRULE:FREQ=WEEKLY;UNTIL=20240430T200000Z;BYDAY=TH\r\n"
             "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n"),
      "cal");
  ASSERT_TRUE(weekly.has_value());
  // 20:00 UTC on the 30th is already the 1st of May in Shanghai.
  EXPECT_EQ(weekly->record["rRule"], "FREQ=WEEKLY;UNTIL=20240501T235959;BYDAY=TH");
  EXPECT_EQ(weekly->record["hasAlarm"], 1);

  // A date-only UNTIL has no instant to convert, so the rule passes through unchanged.
  const auto dateOnly =
      SysCalendarReader::recordOf(vevent("DTSTART;VALUE=DATE:20240515\r\nRRULE:FREQ=YEARLY;UNTIL=20300101\r\n"), "cal");
  ASSERT_TRUE(dateOnly.has_value());
  EXPECT_EQ(dateOnly->record["rRule"], "FREQ=YEARLY;UNTIL=20300101");

  EXPECT_FALSE(SysCalendarReader::recordOf(
      vevent("DTSTART:20240328T013000Z\r\nRECURRENCE-ID:20240328T013000Z\r\n"), "cal"))
      << "a modified occurrence";
  EXPECT_FALSE(SysCalendarReader::recordOf(vevent("DTSTART:20240328T013000Z\r\nSTATUS:CANCELLED\r\n"), "cal"));
  EXPECT_FALSE(SysCalendarReader::recordOf("BEGIN:VTODO\r\nUID:t\r\nEND:VTODO\r\n", "cal"));
}

TEST(SysCalendarReader, HashCodesNameCalendarAndEventAndNeverHoldMarkEnds) {
  const std::string odd = SysCalendarReader::hashCode("cal", "odd:uid]1");
  EXPECT_EQ(odd.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(odd, SysCalendarReader::hashCode("cal", "odd:uid]1"));
  EXPECT_NE(odd, SysCalendarReader::hashCode("other", "odd:uid]1"));
  // Both pairs join to "abc", so a hash over the bare concatenation would give them one code.
  EXPECT_NE(SysCalendarReader::hashCode("a", "bc"), SysCalendarReader::hashCode("ab", "c"));
}

}  // namespace
}  // namespace moravin
