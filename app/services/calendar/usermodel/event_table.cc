/*
 * Turns the stored texts of an event into the values the calendar works with: repeat rule and its
 * end, reminder, extras and start date. Each setter stores its text and runs the matching init
 * method, which replaces the old derived values even when parsing fails. The rule's end depends on
 * the start date and the rest-day look-up, so both must be in place before the recurrence is
 * assigned; a later change of ev_start_date needs another initRecurrence call. startDate keeps a
 * memo, while selectWeeks bypasses it so that workers can share a record.
 */
#include "services/calendar/usermodel/event_table.h"

#include <glib.h>

#include <utility>

#include "services/calendar/usermodel/e_repeat_type.h"
#include "services/calendar/usermodel/event_compact_json.h"
#include "services/calendar/usermodel/json_fields.h"
#include "services/calendar/usermodel/recurrence.h"
#include "services/calendar/usermodel/record_text.h"

namespace moravin {

namespace {

RepeatEnd::RestDayLookup& sharedRestDayLookup() {
  static RepeatEnd::RestDayLookup lookup = RepeatEnd::defaultRestDay;
  return lookup;
}

// Empty in each new thread, which makes restDayLookup fall back to the shared look-up until the
// thread sets its own.
thread_local RepeatEnd::RestDayLookup threadRestDayLookup;

const RepeatEnd::RestDayLookup& restDayLookup() {
  return threadRestDayLookup ? threadRestDayLookup : sharedRestDayLookup();
}

// The literal text "null" counts as no value, so it gives a non-repeating rule or empty extras
// instead of a parse warning.
bool isEmptyOrNullText(const std::optional<std::string>& text) {
  return !text || text->empty() || *text == "null";
}

// UNTIL with every T and Z removed: yyyyMMddHHmmss read as local fields. A date alone
// (yyyyMMdd, as other calendar clients write it) means the end of that day.
std::optional<LocalDateTime> untilFromText(const std::string& until) {
  std::string digits;
  for (char ch : until) {
    if (ch != 'T' && ch != 'Z') digits.push_back(ch);
  }
  // "20240305" becomes "20240305235959", so occurrences on the UNTIL day itself still fall inside
  // the series.
  if (digits.size() == 8) digits += "235959";
  // Fourteen digits are needed for the cuts below; anything after them is ignored.
  // "20240305T160000Z" gives 2024-03-05 16:00:00 with no zone shift.
  if (digits.size() < 14) return std::nullopt;
  const std::string fields = digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2) + " " +
                             digits.substr(8, 2) + ":" + digits.substr(10, 2) + ":" + digits.substr(12, 2);
  const auto parsed = RecordClock::parseFields(fields, /*withTime=*/true);
  // Every field must be digits: the lenient reader stops at the first non-digit.
  if (!parsed || fields.find_first_not_of("0123456789- :") != std::string::npos) return std::nullopt;
  return parsed;
}

std::optional<std::string> textOrEmpty(const nlohmann::ordered_json& map, const char* key) {
  return JsonFields::textOr(map, key);
}

// "_key" unless that is empty, then "key".
std::string preferred(const nlohmann::ordered_json& map, const char* underscored, const char* plain) {
  std::string first = JsonFields::textOr(map, underscored);
  return first.empty() ? JsonFields::textOr(map, plain) : first;
}

}  // namespace

void EventTable::setRestDayLookup(RepeatEnd::RestDayLookup lookup) {
  // An empty argument restores the default, so the shared look-up can be called at any time
  // without a check.
  sharedRestDayLookup() = lookup ? std::move(lookup) : RepeatEnd::RestDayLookup(RepeatEnd::defaultRestDay);
}

void EventTable::setThreadRestDayLookup(RepeatEnd::RestDayLookup lookup) { threadRestDayLookup = std::move(lookup); }

void EventTable::set_ev_recurrence(std::optional<std::string> text) {
  // Text already in the "LUNAR:FREQ" form has no match and passes unchanged, so assigning a stored
  // text again is harmless. initRecurrence reverses the spelling before parsing.
  if (text) text = RecordText::replaceAll(std::move(*text), "LUNARFREQ", "LUNAR:FREQ");
  ev_recurrence_ = std::move(text);
  initRecurrence();
}

void EventTable::set_ev_reminder(std::optional<std::string> text) {
  ev_reminder_ = std::move(text);
  initReminder();
}

void EventTable::set_ev_info(std::optional<std::string> text) {
  ev_info_ = std::move(text);
  initInfo();
}

void EventTable::initRecurrence() {
  untilDate.reset();
  occurrenceEnd.reset();
  ruleEndFromToday_ = false;
  if (isEmptyOrNullText(ev_recurrence_)) {
    // A missing rule is modelled as a NONE rule with COUNT 1, so it takes the counted path below
    // and gets an end like other counted rules.
    RRULE none;
    none.FREQ = "NONE";
    none.COUNT = 1;
    rule = none;
  } else {
    const std::string text = RecordText::replaceAll(*ev_recurrence_, "LUNAR:FREQ", "LUNARFREQ");
    const auto map = JsonFields::parse(text);
    const auto recurrence = map ? Recurrence::fromJson(*map) : std::nullopt;
    // On failure the rule is absent and both ends stay cleared from above, which differs from the
    // NONE rule of an empty text.
    if (!recurrence || !recurrence->rule) {
      g_warning("event %s: unreadable repeat rule ignored", RecordText::show(ev_unique_id).c_str());
      rule.reset();
      return;
    }
    rule = recurrence->rule;
  }

  // COUNT wins over UNTIL: UNTIL is read only when COUNT is absent or below 1. With neither, both
  // ends stay absent and the series is endless.
  if (!rule->COUNT || *rule->COUNT < 1) {
    if (rule->UNTIL && !rule->UNTIL->empty()) {
      untilDate = untilFromText(*rule->UNTIL);
      // The rest of the rule still holds: an endless series rather than a vanished one.
      if (!untilDate) g_warning("event %s: unreadable UNTIL in repeat rule ignored", RecordText::show(ev_unique_id).c_str());
    }
    occurrenceEnd = untilDate;
    return;
  }

  using namespace std::chrono;
  const local_days start = floor<days>(startDate());
  // Today only matters for a kind this program does not know; reading the clock for every
  // event would cost a time-zone conversion each.
  const bool knownKind = (rule->LUNARFREQ && !rule->LUNARFREQ->empty()) ||
                         (rule->FREQ && *rule->FREQ == freqText(string2ERepeat(*rule->FREQ)));
  // An unknown FREQ such as "HOURLY" maps to none, whose text "NONE" differs from it, so the rule
  // counts as unknown and the real current day is used.
  const local_days today = knownKind ? start : floor<days>(RecordClock::now());
  ruleEndFromToday_ = !knownKind;
  const local_days last = RepeatEnd::lastDay(*rule, *rule->COUNT, start, today, restDayLookup());
  // The end is the last second of that day, so an occurrence at any whole second of it is still
  // included.
  untilDate = LocalDateTime{last} + hours{23} + minutes{59} + seconds{59};
  occurrenceEnd = untilDate;
  const bool monthEnds = !(rule->LUNARFREQ && !rule->LUNARFREQ->empty()) && rule->FREQ &&
                         string2ERepeat(*rule->FREQ) == ERepeatType::monthlastday;
  if (monthEnds) {
    // Exactly COUNT month ends: the last is the end of the month before untilDate's.
    const year_month_day end{last};
    // If last is 2024-04-15, the first of April minus one second gives 2024-03-31 23:59:59, which
    // keeps the March month end and shuts out April's.
    occurrenceEnd = LocalDateTime{local_days{end.year() / end.month() / 1}} - seconds{1};
  }
}

bool EventTable::takeParsedOnRead() {
  // The exchange stands first so that the mark is used up even when the answer is false; swapped,
  // a rule tied to today would keep its mark.
  return std::exchange(parsedOnRead_, false) && !ruleEndFromToday_;
}

void EventTable::initReminder() {
  reminder.reset();
  if (ev_reminder_ && !ev_reminder_->empty()) reminder = ReminderEx::parse(*ev_reminder_);
}

void EventTable::initInfo() {
  // Extras are emptied before parsing, so an unreadable text leaves no dates from the previous
  // one.
  info = EventInfo{};
  if (isEmptyOrNullText(ev_info_)) return;
  const auto map = JsonFields::parse(*ev_info_);
  auto parsed = map ? EventInfo::fromJson(*map) : std::nullopt;
  if (!parsed) {
    g_warning("event %s: unreadable extras ignored", RecordText::show(ev_unique_id).c_str());
    return;
  }
  info = std::move(*parsed);
  // fromJson leaves the date sets empty. Without these two calls no date would count as completed,
  // and the next added date would overwrite the stored list.
  info.initCompleteDate();
  info.initDeleteDate();
}

std::shared_ptr<EventTable> EventTable::fromLocalJson(const nlohmann::ordered_json& map) {
  auto e = std::make_shared<EventTable>();
  e->ev_id = JsonFields::intOr(map, "ev_id", 0);
  e->u_id = JsonFields::intOr(map, "u_id", 0);
  e->pj_id = JsonFields::intOr(map, "pj_id", 0);
  e->u_mid = textOrEmpty(map, "u_mid");
  e->ev_mid = textOrEmpty(map, "ev_mid");
  e->ev_unique_id = textOrEmpty(map, "ev_unique_id");
  e->ev_date = textOrEmpty(map, "ev_date");
  e->ev_content = textOrEmpty(map, "ev_content");
  e->ev_type = JsonFields::intOr(map, "ev_type", 0);
  // The start date comes before the rule: the rule's end is computed from it.
  e->ev_start_date = textOrEmpty(map, "ev_start_date");
  e->ev_end_date = textOrEmpty(map, "ev_end_date");
  e->ev_subs = textOrEmpty(map, "ev_subs");
  e->ev_status = JsonFields::intOr(map, "ev_status", 0);
  // The setters parse at once and name ev_unique_id in their warnings, so the id is also filled in
  // before them.
  e->set_ev_recurrence(preferred(map, "_ev_recurrence", "ev_recurrence"));
  e->set_ev_reminder(preferred(map, "_ev_reminder", "ev_reminder"));
  e->set_ev_info(preferred(map, "_ev_info", "ev_info"));
  e->ev_cdate = textOrEmpty(map, "ev_cdate");
  e->ev_mdate = textOrEmpty(map, "ev_mdate");
  e->ev_stime = JsonFields::intOr(map, "ev_stime", 0);
  const auto* mtime = JsonFields::find(map, "ev_mtime");
  // A missing or non-boolean value counts as not modified.
  e->ev_mtime = mtime != nullptr && mtime->is_boolean() && mtime->get<bool>();
  if (e->ev_stime == 1) {
    // A server time of 1 marks an event that was never really uploaded.
    e->ev_stime = 0;
    e->ev_mtime = true;
  }
  return e;
}

LocalDateTime EventTable::startDate(bool force) const {
  const std::string_view text = ev_start_date ? std::string_view(*ev_start_date) : std::string_view();
  // Absent and empty start dates compare equal here, so the current time taken for them is also
  // kept until a forced read.
  if (startDateCache_ && !force && startDateSource_ == text) return *startDateCache_;
  startDateCache_ = readStartDate();
  // The source is copied because ev_start_date may be reassigned, which would leave a view
  // dangling.
  startDateSource_ = std::string(text);
  return *startDateCache_;
}

LocalDateTime EventTable::readStartDate() const {
  std::optional<LocalDateTime> start;
  if (ev_start_date && !ev_start_date->empty()) {
    std::string text = RecordText::replaceAll(*ev_start_date, "T", " ");
    text = RecordText::replaceAll(std::move(text), "Z", "");
    start = RecordClock::parseFields(text, /*withTime=*/false);
    if (!start) g_warning("event %s: unreadable start date", RecordText::show(ev_unique_id).c_str());
  }
  // This fallback carries a time of day, unlike a parsed date, so callers in need of a day round
  // it down themselves.
  return start ? *start : RecordClock::now();
}

std::vector<EWeek> EventTable::selectWeeks() const {
  std::vector<EWeek> weeks;
  if (rule && rule->BYWEEK && !rule->BYWEEK->empty()) {
    const std::string& text = *rule->BYWEEK;
    size_t start = 0;
    while (true) {
      const size_t comma = text.find(',', start);
      // For the last piece comma is npos, and substr clips the oversized length at the end of the
      // text. "MO,WE" gives MO and WE in text order.
      weeks.push_back(string2Eweek(std::string_view(text).substr(start, comma - start)));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    return weeks;
  }
  using namespace std::chrono;
  // Read without touching the memo: workers share read-only copies and call this.
  const unsigned wd = weekday{floor<days>(readStartDate())}.c_encoding();  // 0 Sunday
  weeks.push_back(weekday2Eweek(wd == 0 ? 7 : wd));
  return weeks;
}

LocalDateTime EventTable::modifyTime() const {
  if (ev_mdate && !ev_mdate->empty()) {
    // The stored text is in UTC and must be converted, or the result would be off by the local
    // zone offset.
    if (const auto utc = RecordClock::parseUtcText(*ev_mdate)) return RecordClock::toLocal(*utc);
    g_warning("event %s: unreadable modification time", RecordText::show(ev_unique_id).c_str());
  }
  return RecordClock::now();
}

// The compact map has no start date or rule text, so fromLocalJson cannot rebuild the event from
// it.
nlohmann::ordered_json EventTable::toJson() const { return EventCompactJson::make(*this); }

std::string EventTable::toString() const {
  return "ev_unique_id => " + RecordText::show(ev_unique_id) + "\nu_id => " + RecordText::show(u_id) +
         "\nu_mid => " + RecordText::show(u_mid);
}

// The JSON library finds this overload by argument-dependent look-up, so it must stay in the
// namespace of EventTable.
void to_json(nlohmann::ordered_json& j, const EventTable& event) { j = event.toJson(); }

}  // namespace moravin
