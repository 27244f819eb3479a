#include "services/calendar/sys_calendar_helper.h"

#include <algorithm>
#include <cctype>
#include <chrono>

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

constexpr std::int64_t kNormalType = 1;
constexpr std::int64_t kReminderType = 2;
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
};

Record recordOf(const SysEvent& e) {
  Record r;
  r.form = Form::numeric;
  r.id = e.hashCode.value_or("");
  r.title = e.title;
  r.startMs = e.start.value_or(0);
  r.alarm = e.hasAlarm.value_or(0) == 1;
  r.rule = e.rRule;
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
std::string oneLineTitle(const std::optional<std::string>& title) {
  std::string text = title.value_or("");
  StringUtil::replaceAll(text, "\r\n", " ");
  std::replace(text.begin(), text.end(), '\r', ' ');
  std::replace(text.begin(), text.end(), '\n', ' ');
  return std::string(StringUtil::trim(text));
}

std::optional<std::string> makeRecurrenceOf(const Record& record, const DateTime& start, std::string* error) {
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
      out.BYWEEK = rule.BYDAY;
    } else if (freq == "MONTHLY") {
      out.FREQ = custom ? "CUSTOMMONTH" : "MONTHLY";
      out.BYMONTHDAY = rule.BYMONTHDAY;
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

// A record whose save did not reach the disk counts as not imported.
std::optional<bool> notWritten(std::string* error) {
  if (error != nullptr) *error = "the record could not be written";
  return std::nullopt;
}

std::optional<bool> insertNoRepeat(const Record& record, const SysCalendarHelper::Target& target,
                                   std::string* error) {
  const std::optional<DateTime> start = localTime(record.startMs, error);
  if (!start) return std::nullopt;
  const std::string title = oneLineTitle(record.title);
  if (title.empty()) return false;

  const std::shared_ptr<ItemTable> item = target.items.getItemByDate(RecordStamp::dayText(*start));
  const std::string old = item->it_content.value_or("");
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
  if (text == old) return false;

  item->it_content = text;
  item->u_id = target.account.currentSubAccount();
  item->it_mdate = RecordStamp::utcText(target.clock.now());
  item->it_mtime = true;
  if (!target.items.updateAndSaveItem(item, {.bHistory = true, .bMerge = false, .bUpdate = false})) {
    return notWritten(error);
  }
  return true;
}

std::optional<bool> saveRepeating(const Record& record, const SysCalendarHelper::Target& target,
                                  std::string* error) {
  const std::optional<DateTime> start = localTime(record.startMs, error);
  if (!start) return std::nullopt;
  const std::optional<std::string> rule = makeRecurrenceOf(record, *start, error);
  if (!rule) return std::nullopt;
  const std::string reminder = makeReminderOf(record);
  const std::string info = makeInfoOf(record);
  const std::int64_t kind = record.alarm ? kReminderType : kNormalType;
  const std::string title = record.title.value_or("");

  const std::shared_ptr<EventTable> stored =
      record.id.empty() ? nullptr : target.events.getSysDataByHash(record.id);
  if (!stored) {
    if (!target.events.createNewEvent(false, title, kind, info, *rule, reminder, *start, /*bUpdate=*/false)) {
      return notWritten(error);
    }
    return true;
  }

  EventTable storedForm;  // the rule as the event keeps it ("LUNAR:FREQ")
  storedForm.set_ev_recurrence(*rule);
  using std::chrono::floor;
  using std::chrono::days;
  const bool sameDay = floor<days>(stored->startDate()) == floor<days>(RecordStamp::toLocalDateTime(*start));
  const bool unchanged = stored->ev_content.value_or("") == title &&
                         stored->ev_recurrence() == storedForm.ev_recurrence() &&
                         (kind != kReminderType || stored->ev_reminder().value_or("") == reminder) &&
                         stored->ev_info().value_or("") == info && stored->ev_type.value_or(0) == kind && sameDay;
  // Unchanged in the desktop's calendar: left alone, also when deleted here.
  if (unchanged) return false;

  stored->ev_mdate = RecordStamp::utcText(target.clock.now());
  stored->ev_mtime = true;
  stored->ev_type = kind;
  stored->ev_content = title;
  stored->ev_start_date = RecordStamp::dayText(*start) + "T00:00:00.000" + DateTimeUtil::timezoneString(*start);
  stored->set_ev_recurrence(*rule);
  stored->set_ev_info(info);
  // Changed there, so it comes back here even if it was deleted.
  stored->ev_status = 1;
  if (kind == kReminderType) stored->set_ev_reminder(reminder);
  if (!target.events.updateAndSaveEvent(stored, {.bReminder = true, .bUpdate = false})) return notWritten(error);
  return true;
}

}  // namespace

SysCalendarHelper::Target SysCalendarHelper::Target::registered() {
  return Target{CalendarDataService::to(), CalendarEventService::to(), AuthCalendarAccount::shared(),
                StoredCalendarDataContext::shared(), Clock::system()};
}

bool SysCalendarHelper::isNoRepeat(const std::optional<std::string>& rule) {
  return !rule || rule->empty() || *rule == "null";
}

std::optional<bool> SysCalendarHelper::insertNoRepeatEvent(const SysEvent& event, const Target& target,
                                                           std::string* error) {
  return insertNoRepeat(recordOf(event), target, error);
}

std::optional<bool> SysCalendarHelper::insertNoRepeatEventIOS(const SysEventIOS& event, const Target& target,
                                                              std::string* error) {
  return insertNoRepeat(recordOf(event), target, error);
}

std::optional<bool> SysCalendarHelper::saveSysCalendar(const SysEvent& event, const Target& target,
                                                       std::string* error) {
  return saveRepeating(recordOf(event), target, error);
}

std::optional<bool> SysCalendarHelper::saveSysCalendarIOS(const SysEventIOS& event, const Target& target,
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
