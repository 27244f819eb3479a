#include "services/calendar/sys_calendar_helper.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <string_view>

#include "framework/registry.h"
#include "services/calendar/auth_calendar_account.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/record_stamp.h"
#include "services/calendar/stored_calendar_data_context.h"
#include "services/calendar/sysmodel/sys_rule.h"
#include "services/calendar/sysmodel/sys_rule_ios.h"
#include "services/calendar/usermodel/event_info.h"
#include "services/calendar/usermodel/json_fields.h"
#include "services/calendar/usermodel/recurrence.h"
#include "services/calendar/usermodel/reminder.h"
#include "utils/date_util/date_time_util.h"
#include "utils/markdown/mark_down.h"
#include "utils/string_util.h"

namespace moravin {

namespace {

constexpr std::int64_t kImportedNormalType = 1;
constexpr std::int64_t kImportedReminderType = 2;
// The last moment of a day, appended to an UNTIL that names only the day.
constexpr const char* kEndOfDay = "T235959";

enum class Form { numeric, identifier };

// What the import reads of either record form.
struct Record {
  Form form = Form::numeric;
  std::string id;
  std::optional<std::string> title;
  std::int64_t startMs = 0;
  bool alarm = false;
  std::optional<std::string> rule;
  std::int64_t until = 0;  // identifier form: milliseconds, 0 when none
  std::optional<std::string> zone;  // the zone the rule counts its days in
};

Record recordOf(const SysEvent& e) {
  Record r;
  r.form = Form::numeric;
  r.id = e.hashCode.value_or("");
  r.title = e.title;
  r.startMs = e.start.value_or(0);
  r.alarm = e.hasAlarm.value_or(0) == 1;
  r.rule = e.rRule;
  r.zone = e.eventTimeZone;
  return r;
}

Record recordOf(const SysEventIOS& e) {
  Record r;
  r.form = Form::identifier;
  r.id = e.eventIdentifier.value_or("");
  r.title = e.title;
  r.startMs = e.startDate.value_or(0);
  r.alarm = e.hasAlarms.value_or(0) == 1;
  r.rule = e.recurrence;
  r.until = e.until.value_or(0);
  r.zone = e.startTimeZone;
  return r;
}

const char* markOf(Form form) { return form == Form::numeric ? "aid:" : "iid:"; }

std::optional<std::string>& lineMark(MarkDown& line, Form form) {
  return form == Form::numeric ? line.aid : line.iid;
}

// The local date-time of a millisecond instant; none outside the range of dates.
std::optional<DateTime> localTime(std::int64_t millis, std::string* error) {
  constexpr std::int64_t kMaxMillis = DateTime::kMaxMicros / 1000;
  if (millis > kMaxMillis || millis < -kMaxMillis) {
    if (error) *error = "a date outside the range of dates";
    return std::nullopt;
  }
  return DateTime::fromMillisecondsSinceEpoch(millis);
}

bool isDateOnly(const std::string& until) {
  return until.size() == 8 && std::all_of(until.begin(), until.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A one-line title: a day item holds one entry per line, so line breaks become blanks.
// Quoted, so that nothing of the desktop's text is read as line markup.
std::string oneLineTitle(const std::optional<std::string>& title) {
  std::string text = title.value_or("");
  StringUtil::replaceAll(text, "\r\n", " ");
  std::replace(text.begin(), text.end(), '\r', ' ');
  std::replace(text.begin(), text.end(), '\n', ' ');
  return MarkDown::quoteOutsideText(StringUtil::trim(text));
}

// Days from the start's date in the event's own zone to its date here; 0 when the zone is
// unknown (its days are then taken as local ones). 20:00 on a Monday in New York is 02:00
// on Tuesday in Berlin: +1. Zones lie at most 26 hours apart, so the result is -2 to 2.
int localDayShift(std::int64_t startMs, const std::optional<std::string>& zone, const DateTime& localStart) {
  if (!zone || zone->empty()) return 0;
  GTimeZone* tz = g_time_zone_new_identifier(zone->c_str());
  if (tz == nullptr) return 0;
  // Whole seconds, rounded down also before 1970.
  const std::int64_t seconds = startMs / 1000 - (startMs % 1000 < 0 ? 1 : 0);
  GDateTime* utc = g_date_time_new_from_unix_utc(seconds);
  GDateTime* there = utc != nullptr ? g_date_time_to_timezone(utc, tz) : nullptr;
  int shift = 0;
  if (there != nullptr) {
    using namespace std::chrono;
    const sys_days thereDay{year{g_date_time_get_year(there)} / g_date_time_get_month(there) /
                            g_date_time_get_day_of_month(there)};
    const sys_days hereDay{year{localStart.year()} / localStart.month() / localStart.day()};
    shift = static_cast<int>((hereDay - thereDay).count());
    g_date_time_unref(there);
  }
  if (utc != nullptr) g_date_time_unref(utc);
  g_time_zone_unref(tz);
  return shift;
}

constexpr std::array<std::string_view, 7> kWeekdayCodes = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// "MO,WE" with every weekday moved by `shift` days; an ordinal before a code ("2TU") is
// kept, a piece that is no weekday is kept as it is.
std::string shiftWeekdays(std::string_view list, int shift) {
  std::string out;
  while (true) {
    const std::size_t comma = list.find(',');
    std::string piece(list.substr(0, comma));
    if (piece.size() >= 2) {
      const std::string_view code = std::string_view(piece).substr(piece.size() - 2);
      const auto found = std::find(kWeekdayCodes.begin(), kWeekdayCodes.end(), code);
      if (found != kWeekdayCodes.end()) {
        const int at = static_cast<int>(found - kWeekdayCodes.begin());
        piece.replace(piece.size() - 2, 2, kWeekdayCodes[static_cast<std::size_t>(((at + shift) % 7 + 7) % 7)]);
      }
    }
    out += piece;
    if (comma == std::string_view::npos) break;
    out += ',';
    list.remove_prefix(comma + 1);
  }
  return out;
}

std::optional<std::string> makeRecurrenceOf(const Record& record, const DateTime& start, std::string* error) {
  const int shift = localDayShift(record.startMs, record.zone, start);
  RRULE out;
  if (SysCalendarHelper::isNoRepeat(record.rule)) {
    out.FREQ = "DAILY";
    out.COUNT = 1;
  } else {
    SysRuleIOS identifierRule;
    SysRule numericRule;
    const bool read = record.form == Form::numeric ? numericRule.fromString(*record.rule, error)
                                                   : identifierRule.fromString(*record.rule, error);
    if (!read) return std::nullopt;
    const SysRule& rule = record.form == Form::numeric ? numericRule : identifierRule;
    const std::int64_t interval = rule.INTERVAL.value_or(1);
    const std::string freq = rule.FREQ.value_or("");
    const bool custom = interval >= 2;
    if (freq == "DAILY") {
      out.FREQ = custom ? "CUSTOMDAY" : "DAILY";
    } else if (freq == "WEEKLY") {
      const bool plain = !custom && rule.BYDAY && rule.BYDAY->size() == 2;
      out.FREQ = plain ? "WEEKLY" : "CUSTOMWEEK";
      if (!plain) out.CUSTOMCOUNT = interval;
      if (rule.BYDAY) out.BYWEEK = shiftWeekdays(*rule.BYDAY, shift);
    } else if (freq == "MONTHLY") {
      out.FREQ = custom ? "CUSTOMMONTH" : "MONTHLY";
      out.BYMONTHDAY = rule.BYMONTHDAY;
      if (out.BYMONTHDAY && shift != 0) {
        // A day moved past the month's edge (the 31st to a 32nd, the 1st to a 0th) has no
        // number here: the start's own day stands for it.
        const std::int64_t moved = *out.BYMONTHDAY + shift;
        out.BYMONTHDAY = moved >= 1 && moved <= 31 ? moved : static_cast<std::int64_t>(start.day());
      }
    } else if (freq == "YEARLY") {
      out.FREQ = custom ? "CUSTOMYEAR" : "YEARLY";
      // The start names the day; the rule's own BYMONTH/BYMONTHDAY are not read.
      out.BYMONTH = start.month();
      out.BYMONTHDAY = start.day();
    }
    if (custom && freq != "WEEKLY" && out.FREQ) out.CUSTOMCOUNT = interval;
    out.COUNT = rule.COUNT;
    out.UNTIL = rule.UNTIL;
    // RFC 5545 lets an all-day series end on a bare date; the stored form needs a time.
    if (out.UNTIL && isDateOnly(*out.UNTIL)) *out.UNTIL += kEndOfDay;
    if (record.form == Form::identifier && record.until > 0) {
      const std::optional<DateTime> until = localTime(record.until, error);
      if (!until) return std::nullopt;
      out.UNTIL = RecordStamp::compactDay(*until) + kEndOfDay;
    }
  }
  Recurrence recurrence;
  recurrence.rule = out;
  return JsonFields::dump(recurrence.toJson());
}

std::string makeReminderOf(const Record& record) {
  const std::optional<DateTime> start = localTime(record.startMs, nullptr);
  Reminder reminder;
  if (start) {
    reminder.h = start->hour();
    reminder.m = start->minute();
  }
  return reminder.make();
}

std::string makeInfoOf(const Record& record) {
  EventInfo info;
  if (!record.id.empty()) info.SYSHASH = markOf(record.form) + record.id;
  return JsonFields::dump(info.toJson());
}

using Imported = SysCalendarHelper::Imported;

// A record whose save did not reach the disk counts as not imported.
std::optional<Imported> notWritten(std::string* error) {
  if (error != nullptr) *error = "the record could not be written";
  return std::nullopt;
}

std::optional<Imported> insertNoRepeat(const Record& record, const SysCalendarHelper::Target& target,
                                       std::string* error) {
  const std::optional<DateTime> start = localTime(record.startMs, error);
  if (!start) return std::nullopt;
  const std::string title = oneLineTitle(record.title);
  if (title.empty()) return Imported::skipped;

  const std::shared_ptr<ItemTable> stored = target.items.getItemByDate(RecordStamp::dayText(*start));
  const std::string old = stored->it_content.value_or("");
  std::string text;
  bool matched = false;
  std::size_t from = 0;
  while (from <= old.size()) {
    std::size_t end = old.find('\n', from);
    if (end == std::string::npos) end = old.size();
    const std::string_view line(old.data() + from, end - from);
    from = end + 1;
    if (line.empty()) continue;
    MarkDown model;
    model.parse(line);
    const std::optional<std::string>& mark = lineMark(model, record.form);
    if (!record.id.empty() && mark && *mark == record.id) {
      model.text = title;
      matched = true;
    }
    text += model.make();
    text += '\n';
  }
  if (!matched) {
    MarkDown model;
    model.text = title;
    if (!record.id.empty()) lineMark(model, record.form) = record.id;
    text += model.make();
  }
  text.resize(text.find_last_not_of(" \t\r\n\f\v") + 1);
  if (target.context.cellCompleteSort()) text = MarkDown::sortCompleteText(text);
  if (text == old) return Imported::unchanged;

  // Changed as a copy: should the write fail, the day stays as the disk has it.
  const auto item = std::make_shared<ItemTable>(*stored);
  item->it_content = text;
  item->u_id = target.account.currentSubAccount();
  item->it_mdate = RecordStamp::utcText(target.clock.now());
  item->it_mtime = true;
  if (!target.items.updateAndSaveItem(item, {.bHistory = true, .bMerge = false, .bUpdate = false})) {
    return notWritten(error);
  }
  return Imported::saved;
}

std::optional<Imported> saveRepeating(const Record& record, const SysCalendarHelper::Target& target,
                                      std::string* error) {
  const std::optional<DateTime> start = localTime(record.startMs, error);
  if (!start) return std::nullopt;
  // An event without a title would be stored invisible (and synced): left out, as a
  // one-off event is.
  const std::string title = MarkDown::quoteOutsideText(StringUtil::trim(record.title.value_or("")));
  if (title.empty()) return Imported::skipped;
  const std::optional<std::string> rule = makeRecurrenceOf(record, *start, error);
  if (!rule) return std::nullopt;
  const std::string reminder = makeReminderOf(record);
  const std::string info = makeInfoOf(record);
  const std::int64_t kind = record.alarm ? kImportedReminderType : kImportedNormalType;

  const std::shared_ptr<EventTable> stored =
      record.id.empty() ? nullptr : target.events.getSysDataByHash(record.id);
  if (!stored) {
    if (!target.events.createNewEvent(false, title, kind, info, *rule, reminder, *start, /*bUpdate=*/false)) {
      return notWritten(error);
    }
    return Imported::saved;
  }

  EventTable storedForm;  // the rule as the event keeps it ("LUNAR:FREQ")
  storedForm.set_ev_recurrence(*rule);
  using std::chrono::floor;
  using std::chrono::days;
  const bool sameDay = floor<days>(stored->startDate()) == floor<days>(RecordStamp::toLocalDateTime(*start));
  const bool unchanged = stored->ev_content.value_or("") == title &&
                         stored->ev_recurrence() == storedForm.ev_recurrence() &&
                         (kind != kImportedReminderType || stored->ev_reminder().value_or("") == reminder) &&
                         stored->ev_info().value_or("") == info && stored->ev_type.value_or(0) == kind && sameDay;
  // Unchanged in the desktop's calendar: left alone, also when deleted here.
  if (unchanged) return Imported::unchanged;

  // Changed as a copy: should the write fail, the event stays as the disk has it.
  const auto event = std::make_shared<EventTable>(*stored);
  event->ev_mdate = RecordStamp::utcText(target.clock.now());
  event->ev_mtime = true;
  event->ev_type = kind;
  event->ev_content = title;
  event->ev_start_date = RecordStamp::dayText(*start) + "T00:00:00.000" + DateTimeUtil::timezoneString(*start);
  event->set_ev_recurrence(*rule);
  event->set_ev_info(info);
  // Changed there, so it comes back here even if it was deleted.
  event->ev_status = 1;
  if (kind == kImportedReminderType) event->set_ev_reminder(reminder);
  if (!target.events.updateAndSaveEvent(event, {.bReminder = true, .bUpdate = false})) return notWritten(error);
  return Imported::saved;
}

}  // namespace

SysCalendarHelper::Target SysCalendarHelper::Target::registered() {
  return Target{CalendarDataService::to(), CalendarEventService::to(), AuthCalendarAccount::shared(),
                StoredCalendarDataContext::shared(), Clock::system()};
}

bool SysCalendarHelper::isNoRepeat(const std::optional<std::string>& rule) {
  return !rule || rule->empty() || *rule == "null";
}

std::optional<SysCalendarHelper::Imported> SysCalendarHelper::insertNoRepeatEvent(const SysEvent& event, const Target& target,
                                                           std::string* error) {
  return insertNoRepeat(recordOf(event), target, error);
}

std::optional<SysCalendarHelper::Imported> SysCalendarHelper::insertNoRepeatEventIOS(const SysEventIOS& event, const Target& target,
                                                              std::string* error) {
  return insertNoRepeat(recordOf(event), target, error);
}

std::optional<SysCalendarHelper::Imported> SysCalendarHelper::saveSysCalendar(const SysEvent& event, const Target& target,
                                                       std::string* error) {
  return saveRepeating(recordOf(event), target, error);
}

std::optional<SysCalendarHelper::Imported> SysCalendarHelper::saveSysCalendarIOS(const SysEventIOS& event, const Target& target,
                                                          std::string* error) {
  return saveRepeating(recordOf(event), target, error);
}

std::optional<std::string> SysCalendarHelper::makeRecurrence(const SysEvent& event, std::string* error) {
  const Record record = recordOf(event);
  const std::optional<DateTime> start = localTime(record.startMs, error);
  return start ? makeRecurrenceOf(record, *start, error) : std::nullopt;
}

std::optional<std::string> SysCalendarHelper::makeRecurrenceIOS(const SysEventIOS& event, std::string* error) {
  const Record record = recordOf(event);
  const std::optional<DateTime> start = localTime(record.startMs, error);
  return start ? makeRecurrenceOf(record, *start, error) : std::nullopt;
}

std::string SysCalendarHelper::makeReminder(const SysEvent& event) { return makeReminderOf(recordOf(event)); }
std::string SysCalendarHelper::makeReminderIOS(const SysEventIOS& event) { return makeReminderOf(recordOf(event)); }
std::string SysCalendarHelper::makeInfo(const SysEvent& event) { return makeInfoOf(recordOf(event)); }
std::string SysCalendarHelper::makeInfoIOS(const SysEventIOS& event) { return makeInfoOf(recordOf(event)); }

}  // namespace moravin
