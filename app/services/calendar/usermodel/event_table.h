// A stored event, reminder or countdown with its repeat rule, reminder times and extras.
// Plain mutable record, shared by reference (std::shared_ptr) between the event service and
// its record box; assigning ev_recurrence, ev_reminder or ev_info re-parses the derived
// members at once. UI thread; workers read copies whose memos are filled (EventSnapshot).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/calendar/usermodel/e_week.h"
#include "services/calendar/usermodel/event_info.h"
#include "services/calendar/usermodel/record_clock.h"
#include "services/calendar/usermodel/reminder_ex.h"
#include "services/calendar/usermodel/repeat_end.h"
#include "services/calendar/usermodel/rrule.h"

namespace moravin {

class EventTable {
 public:
  // Every field may be absent. The comments give the field's index in the record box.
  std::optional<int64_t> ev_id;              // 0  the cloud's row number
  std::optional<int64_t> u_id;               // 1  sub-account (data space)
  std::optional<int64_t> pj_id;              // 2  project number, carried
  std::optional<std::string> u_mid;          // 3  owner's sync id
  std::optional<std::string> ev_mid;         // 4  member id from the cloud, carried
  std::optional<std::string> ev_unique_id;   // 5  "event-yyyyMMdd-HHmmss-SSS-<lunar 0/1>"
  std::optional<std::string> ev_date;        // 6  carried from data handed over by a host
  std::optional<std::string> ev_content;     // 7  the text in the line markup
  std::optional<int64_t> ev_type;            // 8  EEventType: 1 normal, 2 reminder, 3 countdown
  std::optional<std::string> ev_start_date;  // 9  "yyyy-MM-ddT00:00:00.000+0800"
  std::optional<std::string> ev_end_date;    // 10 carried from the cloud
  std::optional<std::string> ev_subs;        // 11 non-empty for a subscribed calendar's event
  std::optional<int64_t> ev_status;          // 12 1 active, 2 deleted
  // 13 ev_recurrence, 14 ev_reminder, 15 ev_info: properties below.
  std::optional<std::string> ev_cdate;       // 16 creation time, UTC text
  std::optional<std::string> ev_mdate;       // 17 modification time, UTC text
  std::optional<int64_t> ev_stime;           // 18 server time, epoch seconds
  std::optional<bool> ev_mtime;              // 19 modified since the last upload
  // 20, 21 the upload text and id of the upload whose answer has not come, as it_sent and
  // it_sent_id of a day. Local only; written only while held.
  std::optional<std::string> ev_sent;
  std::optional<std::string> ev_sent_id;

  // Derived, never stored; replaced whenever their text is assigned.
  std::optional<RRULE> rule;                 // absent when ev_recurrence cannot be read
  std::optional<LocalDateTime> untilDate;    // end of the last allowed day; absent when endless
  // The end every occurrence search honours (the month grid, the next occurrence, the
  // index): untilDate, except for a counted last-day-of-month rule, whose untilDate lies
  // COUNT months after the start and whose last occurrence is the month end before that.
  std::optional<LocalDateTime> occurrenceEnd;
  std::optional<ReminderEx> reminder;        // absent when ev_reminder is empty
  EventInfo info;                            // empty when ev_info is empty or unreadable

  // The stored repeat rule {"RRULE": {...}} with every "LUNARFREQ" written "LUNAR:FREQ".
  [[nodiscard]] const std::optional<std::string>& ev_recurrence() const { return ev_recurrence_; }
  // Stores the text (LUNARFREQ rewritten as above), then initRecurrence().
  void set_ev_recurrence(std::optional<std::string> text);

  // {h, m, list} JSON or the legacy duration text; empty for none.
  [[nodiscard]] const std::optional<std::string>& ev_reminder() const { return ev_reminder_; }
  void set_ev_reminder(std::optional<std::string> text);  // then initReminder()

  // Extras JSON {CMPEDATE, DELDATE, ...}.
  [[nodiscard]] const std::optional<std::string>& ev_info() const { return ev_info_; }
  void set_ev_info(std::optional<std::string> text);  // then initInfo()

  // Re-derive rule, untilDate and occurrenceEnd, reminder, info from their texts.
  void initRecurrence();
  void initReminder();
  void initInfo();

  // Marks the derived members as parsed from the texts the record box's reader has just
  // read (the reader's last step).
  void markParsedOnRead() { parsedOnRead_ = true; }
  // Whether the derived members still stand as the reader parsed them, so that the load
  // that follows need not parse them again; true at most once per read (the mark is taken),
  // and never for a rule whose end was computed from the day it was parsed on.
  [[nodiscard]] bool takeParsedOnRead();

  // A record from a local JSON map (history entries, data handed over by a host): integers
  // default to 0, texts to "", ev_mtime to false; "_ev_recurrence" before "ev_recurrence"
  // (likewise reminder and info); ev_stime 1 becomes 0 with ev_mtime true.
  [[nodiscard]] static std::shared_ptr<EventTable> fromLocalJson(const nlohmann::ordered_json& map);

  // The start date at local midnight (time and zone of ev_start_date ignored), or now when
  // ev_start_date is empty. Kept with the text it was read from: force false returns the
  // kept value while ev_start_date is unchanged (a moved event is read again).
  LocalDateTime startDate(bool force = true) const;

  // The weekdays of the rule's BYWEEK, or the start date's weekday alone when that is empty.
  [[nodiscard]] std::vector<EWeek> selectWeeks() const;

  // The lines' texts without markup, joined by "\n" ("" for empty content).
  [[nodiscard]] std::string pureContent() const;

  // ev_content read as one stored line: its text without markup, with the delay suffix
  // ("" for absent content). Kept with the content it was read from, as ev_content is a
  // plain field: date queries sort by it for every date a page shows.
  [[nodiscard]] const std::string& lineText() const;

  // ev_mdate as local time, else now.
  [[nodiscard]] LocalDateTime modifyTime() const;

  // The compact map of the event (see EventCompactJson).
  [[nodiscard]] nlohmann::ordered_json toJson() const;

  // "ev_unique_id => <id>\nu_id => <u_id>\nu_mid => <u_mid>" for logs.
  [[nodiscard]] std::string toString() const;

  // Where a counted work-day rule reads the rest weekdays (1 Monday ... 7 Sunday) when an
  // event is parsed. Defaults to Saturday and Sunday; start-up points it at the settings.
  static void setRestDayLookup(RepeatEnd::RestDayLookup lookup);
  // The same for the calling thread alone, ahead of the shared one (empty: the shared one
  // again). A thread that decodes events beside the UI thread reads its rest days from here
  // instead of from the settings store, which only the UI thread may read.
  static void setThreadRestDayLookup(RepeatEnd::RestDayLookup lookup);

 private:
  // ev_start_date read afresh; the memo is left alone.
  [[nodiscard]] LocalDateTime readStartDate() const;

  std::optional<std::string> ev_recurrence_;
  std::optional<std::string> ev_reminder_;
  std::optional<std::string> ev_info_;
  bool parsedOnRead_ = false;
  bool ruleEndFromToday_ = false;  // the rule's end was computed from the day of parsing
  mutable std::optional<LocalDateTime> startDateCache_;
  mutable std::string startDateSource_;  // the ev_start_date startDateCache_ was read from
  mutable std::optional<std::string> lineTextSource_;  // the ev_content lineTextCache_ was read from
  mutable std::string lineTextCache_;
};

// Hands an event to a JSON encoder as its compact map.
void to_json(nlohmann::ordered_json& j, const EventTable& event);

}  // namespace moravin
