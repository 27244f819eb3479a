// Reads the events of every enabled calendar of the desktop's calendar store (Evolution
// Data Server) into records of the numeric-id form: "hashCode", "title", "start", "end"
// (milliseconds), "allDay", "hasAlarm", "rRule" and, for a start in a known zone,
// "eventTimeZone". Modified single occurrences and
// cancelled events are left out. read() blocks: run it on a worker thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <giomm/cancellable.h>
#include <nlohmann/json.hpp>

namespace moravin {

class SysCalendarReader final {
 public:
  SysCalendarReader() = delete;

  struct Event {
    std::int64_t start = 0;
    std::string hashCode;
    nlohmann::ordered_json record;
  };
  struct Result {
    bool granted = false;       // a calendar store answered
    std::size_t calendars = 0;  // enabled calendars that could be read
    std::vector<Event> events;  // in start order
    std::string error;          // why the store was not reached
  };

  // The events of every enabled calendar. A calendar that cannot be opened is skipped;
  // no store on the session bus, a refusal or `cancellable` firing gives granted false.
  [[nodiscard]] static Result read(const Glib::RefPtr<Gio::Cancellable>& cancellable, unsigned connectSeconds);

  // The record of one VEVENT text of calendar `calendarUid`, its time zones looked up
  // among the built-in ones; none for an event the import leaves out or cannot read.
  [[nodiscard]] static std::optional<Event> recordOf(std::string_view vevent, std::string_view calendarUid);

  // A hex digest naming an event of a calendar: never holds ":" or "]", which would end
  // the line mark it is written into.
  [[nodiscard]] static std::string hashCode(std::string_view calendarUid, std::string_view eventUid);

  // The rule text with a date-time UNTIL moved to the local day it falls on, written as
  // that day + "T235959"; a date-only UNTIL is left as it is.
  [[nodiscard]] static std::string localUntil(std::string_view rule);
};

}  // namespace moravin
