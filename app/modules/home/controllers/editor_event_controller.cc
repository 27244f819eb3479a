/*
 * Loads a stored event, or the defaults of a new one, into editable fields and turns them back
 * into the rule, reminder and info texts of the record. initData comes first, since it sets the
 * event, the opened day and the sync flag that saving and deleting use. The pickers then change
 * the fields, with checkData correcting the end date where a choice can upset it. saveEvent builds
 * the texts, compares them with the stored event and writes a copy, which becomes the current
 * event once the write succeeded. Deleting either removes the whole event or writes a copy with
 * the opened day marked as deleted.
 */
#include "modules/home/controllers/editor_event_controller.h"

#include <algorithm>
#include <set>

#include "res/language/language_service.h"
#include "services/auth/auth_service.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/record_stamp.h"
#include "services/calendar/stored_calendar_data_context.h"
#include "services/calendar/usermodel/record_clock.h"
#include "services/calendar/usermodel/recurrence.h"
#include "services/calendar/usermodel/reminder_ex.h"
#include "services/reminder/reminder_moment.h"
#include "services/sync/sync_service.h"
#include "utils/date_util/date_time_extensions.h"
#include "utils/date_util/date_time_util.h"
#include "utils/logger.h"
#include "utils/markdown/mark_down.h"
#include "utils/solarlunar/lunar_solar_converter.h"
#include "utils/string_util.h"
#include "utils/toast_util.h"

namespace moravin {

namespace {

constexpr const char* kTopic = "event-editor";
// Advances read from a record are clamped to a year before the day (the picker offers 30).
constexpr int64_t kMaxAdvanceDays = 366;

std::optional<DateTime> parseDay(const std::string& text) {
  const auto fields = RecordClock::parseFields(text, /*withTime=*/false);
  if (!fields) return std::nullopt;
  return RecordStamp::toDateTime(*fields);
}

DateTime dayOf(const DateTime& d) { return DateTimeUtil::startOfDay(d); }

// Whether the wall time hour:minute, `dayOffset` days from `day`, still rings after `now`
// as the scheduler rings it: a wall time the autumn change repeats lies ahead until its
// second pass.
bool ringsAfter(const DateTime& day, int dayOffset, int hour, int minute, const DateTime& now) {
  // The offset is added to the day before the time, so it may cross a month: 1 March with -1 and
  // 9:00 is the last day of February at 9:00.
  const LocalDateTime wall{std::chrono::local_days{day.ymd()} + std::chrono::days{dayOffset} +
                           std::chrono::hours{hour} + std::chrono::minutes{minute}};
  return ReminderMoment::ringsAt(wall, now.microsecondsSinceEpoch()).has_value();
}

// Now plus 15 minutes, floored to the quarter hour, so always ahead of now:
// 10:40 -> 10:45, 10:44:59 -> 10:45, 10:50 -> 11:00, 23:50 -> 0:00 of the next day.
DateTime quarterHourAhead(const DateTime& now) {
  // At 23:50 this is 1430 + 15 = 1445, floored to 1440: one day is added, and hour 24 % 24 and
  // minute 0 remain.
  const int minutes = now.hour() * 60 + now.minute() + 15;  // 15 .. 1454
  const int quarter = minutes / 15 * 15;
  return DateTimeUtil::setTime(DateTimeUtil::addDays(dayOf(now), quarter / (24 * 60)), quarter / 60 % 24,
                               quarter % 60);
}

std::string compactDate(const std::string& date) {
  std::string out;
  for (char c : date) {
    if (c != '-') out += c;
  }
  return out;
}

bool isCustom(ERepeatType t) {
  return t == ERepeatType::customday || t == ERepeatType::customweek || t == ERepeatType::custommonth ||
         t == ERepeatType::customyear;
}

// Date lists are compared as sets, so their order and repeated dates do not count as a change.
std::set<std::string> asSet(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

// A missing NOTIFYWECHAT equals false, but a missing COUNTDOWNTYPE differs from a set one, so
// storing it for the first time counts as a change.
bool sameExtras(const EventInfo& a, const EventInfo& b) {
  return a.NOTIFYWECHAT.value_or(false) == b.NOTIFYWECHAT.value_or(false) && a.COUNTDOWNTYPE == b.COUNTDOWNTYPE &&
         a.COUNTDOWNSHOWTYPE == b.COUNTDOWNSHOWTYPE && a.SYSHASH == b.SYSHASH &&
         asSet(a.completeDates()) == asSet(b.completeDates()) && asSet(a.deleteDates()) == asSet(b.deleteDates());
}

std::optional<RRULE> parseRule(const std::string& recurrence) {
  // The last argument makes the parser return a discarded value instead of throwing; a text that
  // cannot be read gives no rule.
  auto map = nlohmann::ordered_json::parse(recurrence, nullptr, false);
  if (map.is_discarded()) return std::nullopt;
  auto wrapper = Recurrence::fromJson(map);
  if (!wrapper) return std::nullopt;
  return wrapper->rule;
}

// A stored rule that yields at most its start day.
bool repeats(const EventTable& e) {
  if (!e.rule) return false;
  // Tested before FREQ, because makeRecurrence writes a lunar rule without FREQ and it would
  // otherwise pass for a one-off.
  if (e.rule->LUNARFREQ && !e.rule->LUNARFREQ->empty()) return true;
  const ERepeatType type = string2ERepeat(e.rule->FREQ.value_or(""));
  if (type == ERepeatType::none) return false;
  // A daily rule with a count of 1 is the form makeRecurrence gives a one-off. A weekly rule with
  // a count of 1 still counts as repeating here.
  return !(type == ERepeatType::day && e.rule->COUNT == 1);
}

}  // namespace

EditorEventController::EditorEventController(Deps deps) : deps_(std::move(deps)) {
  if (!deps_.wechatSubscribed) {
    // Looks the account up at each call, so signing in or out while the editor exists is noticed.
    deps_.wechatSubscribed = [] {
      AuthService* auth = Registry::instance().find<AuthService>();
      return auth && auth->currentAccount() && auth->currentAccount()->isWechatsub;
    };
  }
  // now() reads the clock from deps_, which must be set by then.
  startDate = now();
}

DateTime EditorEventController::now() const { return (deps_.clock ? *deps_.clock : Clock::system()).now(); }

CalendarEventService& EditorEventController::events() const {
  return deps_.events ? *deps_.events : CalendarEventService::to();
}

const WorkdaySource& EditorEventController::workdays() const {
  // Fetched at the first need and kept in deps_, so later checks use the same source.
  if (!deps_.workdays) deps_.workdays = StoredCalendarDataContext::shared().workdays();
  return *deps_.workdays;
}

void EditorEventController::warn(const std::string& key) const {
  if (deps_.warn) {
    deps_.warn(key);
  } else {
    ToastUtil::waring(LanguageService::tr(key));
  }
}

void EditorEventController::onClose() {
  titleFocusNode.unfocus();
  titleController.clear();
}

// Splits a line into its plain text and its colour; contentLine joins the two again when saving.
void EditorEventController::takeTitle(const std::string& line) {
  MarkDown md;
  md.parse(StringUtil::trim(line), /*appendDelay=*/false);
  titleController.setText(md.text);
  titleColor = md.color;
}

void EditorEventController::initData(const std::string& date, const std::string& uniqueId, EEventType kind,
                                     bool sync, const std::string& text) {
  needSync = sync;
  editorDate = date;
  // An id that finds no event leaves this null, and the editor then opens as for a new one.
  event = uniqueId.empty() ? nullptr : events().getEventByUniqueId(uniqueId);
  if (event) {
    initStored(text);
  } else {
    initNew(kind, text);
  }
  update();
}

void EditorEventController::initNew(EEventType kind, const std::string& text) {
  takeTitle(text);
  isComplete = false;
  // Read once, so that the offered time, the check for a passed time and the start all refer to
  // the same moment.
  const DateTime current = now();
  const DateTime offered = quarterHourAhead(current);
  reminderHour = offered.hour();
  reminderMinute = offered.minute();
  advances = {ReminderAdvance{.d = 0, .h = reminderHour, .m = reminderMinute, .c = std::nullopt}};
  // Only a normal event starts as weekly; the other kinds start without a repeat.
  repeatType = kind == EEventType::normal ? ERepeatType::week : ERepeatType::none;
  DateTime day = parseDay(editorDate).value_or(dayOf(current));
  // A new reminder rings once, on its start day: on a day whose offered time has passed
  // (today's card after 23:45, a past day's card) it starts on the offered moment's day.
  if (kind == EEventType::reminder && !ringsAfter(day, 0, reminderHour, reminderMinute, current)) {
    // At 23:50 today's card offers 0:00, which has passed today, so the start becomes tomorrow. A
    // card of a later day keeps its day.
    day = dayOf(offered);
  }
  startDate = DateTimeUtil::setTime(day, current.hour(), current.minute(), current.second());
  isLunar = false;
  // The end-date type without a date stands for no end: makeRecurrence then writes neither a count
  // nor an UNTIL.
  endTimeType = static_cast<int>(EEndTimeType::endDate);
  endDate.reset();
  repeatCount = 1;
  customCount.reset();
  notifyWechat = false;
  countdownType = ECountdownType::birthday;
  // Needs the final startDate, as a custom weekly repeat is offered with the start's weekday
  // chosen.
  weeks = {weekday2Eweek(startDate.weekday())};
}

void EditorEventController::initStored(const std::string& text) {
  // A text handed in wins over the stored content, so what was typed elsewhere is not lost on
  // opening.
  takeTitle(!text.empty() ? text : event->ev_content.value_or(""));
  // Completion belongs to the opened day, not to the whole event; other days of a repeat keep
  // their own marks.
  isComplete = event->info.isCompleteDate(editorDate);
  startDate = RecordStamp::toDateTime(event->startDate());
  if (const auto& rule = event->rule) {
    repeatType = string2ERepeat(rule->FREQ.value_or(""));
    isLunar = rule->LUNARFREQ && !rule->LUNARFREQ->empty();
    // Only lunar yearly exists: any lunar rule opens (and saves) as that.
    if (isLunar) repeatType = ERepeatType::year;
    // A count wins over an UNTIL when a rule has both, and a count below 1 is treated as absent.
    if (rule->COUNT && *rule->COUNT >= 1) {
      endTimeType = static_cast<int>(EEndTimeType::count);
    } else if (rule->UNTIL && !rule->UNTIL->empty()) {
      endTimeType = static_cast<int>(EEndTimeType::endDate);
    } else {
      endTimeType = static_cast<int>(EEndTimeType::none);
    }
    endDate.reset();
    // The date may be filled for a counted rule too; makeRecurrence writes it only while the
    // end-date type is chosen.
    if (event->untilDate && endTimeType != static_cast<int>(EEndTimeType::none)) {
      endDate = dayOf(RecordStamp::toDateTime(*event->untilDate));
    }
    repeatCount = rule->COUNT;
    customCount = rule->CUSTOMCOUNT;
    weeks = event->selectWeeks();
    // Undoes the form makeRecurrence gives a one-off. The count type and the count of 1 stay in
    // the fields, and chooseRepeat recognises a stored one-off by them.
    if (repeatType == ERepeatType::day && rule->COUNT == 1) repeatType = ERepeatType::none;
  }
  if (event->reminder) {
    // Keeps a stored time within the day: an hour of 25 becomes 23, a missing one 0.
    reminderHour = static_cast<int>(std::clamp<int64_t>(event->reminder->h.value_or(0), 0, 23));
    reminderMinute = static_cast<int>(std::clamp<int64_t>(event->reminder->m.value_or(0), 0, 59));
    if (event->reminder->list) {
      // A stored list is taken with the times of its own entries; without a list the reminder
      // rings once, on the day itself.
      advances = *event->reminder->list;
    } else {
      advances = {ReminderAdvance{.d = 0, .h = reminderHour, .m = reminderMinute, .c = std::nullopt}};
    }
  } else {
    advances.clear();
    reminderHour = 0;
    reminderMinute = 0;
  }
  notifyWechat = false;
  // Without a subscription the option shows as off, whatever the event has stored.
  if (deps_.wechatSubscribed ? deps_.wechatSubscribed() : false) {
    notifyWechat = event->info.NOTIFYWECHAT.value_or(false);
  }
  const int64_t type = event->info.COUNTDOWNTYPE.value_or(2);
  // The range test comes before the cast, so a stored number outside 1 to 5 opens as a birthday
  // instead of a value the enum does not name.
  countdownType = (type >= 1 && type <= 5) ? static_cast<ECountdownType>(type) : ECountdownType::birthday;
}

// Brings the end date in line with the start and the repeat. An end before the start is handled
// first, since the later steps search from the start onwards. The two later checks belong to
// different repeats and stay silent once a toast was shown, so one call shows at most one.
void EditorEventController::checkData() {
  bool shown = false;
  if (endDate && dayOf(*endDate).isBefore(dayOf(startDate))) {
    endDate = startDate;
    warn("notifyEndDateError");
    shown = true;
  }
  const bool workday = repeatType == ERepeatType::workday;
  const bool legal = repeatType == ERepeatType::legalworkday;
  if ((workday || legal) && endDate) {
    // Calendar days: an end at any time of a work day keeps that day.
    const WorkdaySource& source = workdays();
    const DateTime from = dayOf(startDate);
    auto contains = [&](const DateTime& end) { return DateTimeUtil::isContainsWorkday(from, dayOf(end), source, legal); };
    if (!contains(*endDate)) {
      if (!shown) warn("notifyWorkdayError");
      // Tries one day later at a time until the range from the start holds a work day: with
      // weekends at rest, a start on Saturday and an end on Sunday move the end to Monday.
      DateTime moved = *endDate;
      bool found = false;
      for (int i = 0; i < kMaxWorkdaySearchDays && !found; ++i) {
        moved = DateTimeUtil::addDays(moved, 1);
        found = contains(moved);
      }
      // No work day within the bound (every weekday at rest): the end stays, the toast says why.
      if (found) endDate = moved;
    }
  }
  if (repeatType == ERepeatType::monthlastday && endDate) {
    // The end must reach the last day of the start's month, or the rule would have no day at all:
    // a start on 10 April with an end on 20 April moves the end to 30 April.
    const DateTime monthEnd = DateTimeExtensions::lastDayOfMonth(startDate);
    const DateTime last = DateTime::local(monthEnd.year(), monthEnd.month(), monthEnd.day());
    if (dayOf(*endDate).isBefore(last)) {
      endDate = last;
      if (!shown) warn("notifyMonthLastdayError");
    }
  }
}

// Writes the rule from the fields, and for a one-off also changes the end fields, so it must run
// before anything that reads them for saving. The end is added after the repeat because the
// one-off case decides it.
std::string EditorEventController::makeRecurrence() {
  RRULE rule;
  if (isLunar) {
    rule.LUNARFREQ = std::string(freqText(ERepeatType::year));
    // When the start has no lunar counterpart, the rule carries the yearly lunar frequency without
    // a month and day.
    if (auto lunar = LunarSolarConverter::solarToLunar(startDate.ymd())) {
      rule.BYMONTH = lunar->lunarMonth();
      rule.BYMONTHDAY = lunar->lunarDay();
    }
  } else {
    rule.FREQ = std::string(freqText(repeatType));
    const std::string weekday(weekCode(weekday2Eweek(startDate.weekday())));
    switch (repeatType) {
      case ERepeatType::none:
        // A one-off is a daily rule that ends after its first day.
        rule.FREQ = std::string(freqText(ERepeatType::day));
        // Sets the fields rather than the rule, so the end step below writes COUNT 1; initStored
        // and repeats know a one-off by that.
        repeatCount = 1;
        endTimeType = static_cast<int>(EEndTimeType::count);
        break;
      case ERepeatType::week:
        rule.BYWEEK = weekday;
        break;
      case ERepeatType::month:
      case ERepeatType::custommonth:
        // The day comes from the start date, so moving the start also moves the day of the month
        // on which the event repeats.
        rule.BYMONTHDAY = startDate.day();
        break;
      case ERepeatType::season:
      case ERepeatType::year:
      case ERepeatType::customyear:
        rule.BYMONTH = startDate.month();
        rule.BYMONTHDAY = startDate.day();
        break;
      case ERepeatType::customweek: {
        std::string codes;
        for (EWeek w : weeks) {
          if (!codes.empty()) codes += ",";
          codes += weekCode(w);
        }
        rule.BYWEEK = codes;
        break;
      }
      default:
        break;
    }
    // A custom rule without its interval shows nowhere: an empty one is the picker's 1.
    if (isCustom(repeatType)) rule.CUSTOMCOUNT = std::clamp<int64_t>(customCount.value_or(1), 1, RRULE::kMaxCustomCount);
  }
  if (endTimeType == static_cast<int>(EEndTimeType::count)) {
    rule.COUNT = std::clamp<int64_t>(repeatCount.value_or(1), 1, RRULE::kMaxCount);
  } else if (endTimeType == static_cast<int>(EEndTimeType::endDate) && endDate) {
    // The last second of the day keeps the end day itself inside the range. Without a date nothing
    // is written and the repeat has no end.
    rule.UNTIL = RecordStamp::compactDay(*endDate) + "T235959";
  }
  Recurrence wrapper;
  wrapper.rule = rule;
  return wrapper.toJson().dump();
}

std::string EditorEventController::makeReminder() const {
  ReminderEx reminder;
  reminder.h = reminderHour;
  reminder.m = reminderMinute;
  reminder.list = advances;
  return reminder.toJson().dump();
}

// Works on a copy of the stored info, so fields the editor does not show survive a save. The init
// calls must come before the date changes and the make calls after them, as the callers serialise
// what is returned.
EventInfo EditorEventController::buildInfo(int kind, bool deleteDate, bool keepExtras) const {
  EventInfo info = event ? event->info : EventInfo{};
  info.initCompleteDate();
  info.initDeleteDate();
  // Deleting a day passes true here, so choices made in the editor but not saved do not slip into
  // the record with the deletion.
  if (!keepExtras) {
    if (notifyWechat && kind == static_cast<int>(EEventType::reminder)) {
      info.NOTIFYWECHAT = true;
    } else {
      // Removed rather than set to false, also when the event is saved as another kind than a
      // reminder.
      info.NOTIFYWECHAT.reset();
    }
    if (kind == static_cast<int>(EEventType::countdown)) info.COUNTDOWNTYPE = static_cast<int64_t>(countdownType);
  }
  if (isComplete()) {
    info.addCompleteDate(editorDate);
  } else {
    info.removeCompleteDate(editorDate);
  }
  // saveEvent passes false, so saving the event on a day marked as deleted brings that day back.
  if (deleteDate) {
    info.addDeleteDate(editorDate);
  } else {
    info.removeDeleteDate(editorDate);
  }
  info.makeCompleteDate();
  info.makeDeleteDate();
  return info;
}

std::string EditorEventController::makeInfo(int kind, bool deleteDate, bool keepExtras) const {
  return buildInfo(kind, deleteDate, keepExtras).toJson().dump();
}

// Completion is kept by date in the info, so the line is written as open. With no generated id and
// a fixed cookie, the same text and colour can be compared with the stored line.
std::string EditorEventController::contentLine() const {
  MarkDown md;
  md.text = titleController.text();
  md.completed = false;
  md.color = titleColor;
  md.cookie = 0;
  return md.make({.genId = false});
}

// Needs a stored event. The first difference ends the comparison.
bool EditorEventController::unchanged(EEventType kind, const std::string& content, const std::string& recurrence,
                                      const std::string& reminder, const EventInfo& info) const {
  if (event->ev_type.value_or(0) != static_cast<int64_t>(kind)) return false;
  if (event->ev_content.value_or("") != content) return false;
  // Compared by day, because the record keeps the start at midnight while startDate may carry a
  // time of day.
  if (!DateTimeUtil::isSameDay(RecordStamp::toDateTime(event->startDate()), startDate)) return false;
  // Compares parsed rules, so a stored text with other spacing does not cause a write.
  if (parseRule(recurrence) != event->rule) return false;
  if (kind == EEventType::reminder) {
    // Both reminders go through the same parser and writer, which evens out differences in how the
    // stored text was written.
    const ReminderEx stored = ReminderEx::parse(event->ev_reminder().value_or(""));
    if (stored.toJson() != ReminderEx::parse(reminder).toJson()) return false;
  }
  return sameExtras(event->info, info);
}

// True when no advance can ring any more, which includes having none. With a start on 10 April at
// 9:00 and advances of 0 and -1 days, the earlier one has passed at noon on 9 April, but the one
// on the day still rings, so the result is false.
bool EditorEventController::passedOneOff() const {
  if (repeatType != ERepeatType::none || isLunar) return false;
  const DateTime current = now();
  return std::none_of(advances.begin(), advances.end(), [&](const ReminderAdvance& a) {
    // Advances count backwards: a positive number becomes 0, and -1000 becomes -366.
    const auto daysBefore = static_cast<int>(std::clamp<int64_t>(a.d.value_or(0), -kMaxAdvanceDays, 0));
    const auto hour = static_cast<int>(std::clamp<int64_t>(a.h.value_or(reminderHour), 0, 23));
    const auto minute = static_cast<int>(std::clamp<int64_t>(a.m.value_or(reminderMinute), 0, 59));
    return ringsAfter(startDate, daysBefore, hour, minute, current);
  });
}

// Lets a reminder that has already rung be saved after a change of its title, colour or
// completion, as long as its day, rule and advances are the stored ones. A new event has no stored
// timing, so the answer is false.
bool EditorEventController::sameTiming(const std::string& recurrence, const std::string& reminder) const {
  if (!event) return false;
  return DateTimeUtil::isSameDay(RecordStamp::toDateTime(event->startDate()), startDate) &&
         parseRule(recurrence) == event->rule &&
         ReminderEx::parse(event->ev_reminder().value_or("")).toJson() == ReminderEx::parse(reminder).toJson();
}

// Returns the event's id, or an empty text when nothing was saved and the editor should stay open.
// The rule is made before the passed-time check, which compares it with the stored one.
std::string EditorEventController::saveEvent(EEventType kind, bool keepPassed) {
  if (StringUtil::trim(titleController.text()).empty()) {
    warn("notifyHint");
    return {};
  }
  const int kindValue = static_cast<int>(kind);
  const std::string content = contentLine();
  const std::string recurrence = makeRecurrence();
  const std::string reminder = makeReminder();
  if (kind == EEventType::reminder && !keepPassed && passedOneOff() && !sameTiming(recurrence, reminder)) {
    // Stored, it would never ring: the editor stays open for a later date or time.
    Logger::info(kTopic, "reminder not saved: its time has passed");
    warn("notifyTimePassed");
    return {};
  }
  const EventInfo info = buildInfo(kindValue, false, false);
  const std::string infoText = info.toJson().dump();
  if (!event) {
    auto created = events().createNewEvent(isLunar, content, kindValue, infoText, recurrence, reminder, startDate);
    if (!created) return saveFailed();
    // Kept, so that a second save from the same editor updates this event instead of creating
    // another. After a failed creation it stays null and the next save tries to create it again.
    event = std::move(created);
    syncIfAsked();
    return event->ev_unique_id.value_or("");
  }
  // Nothing is written or synced, and the modification date stays as it is, but the caller still
  // gets the id as for a save.
  if (unchanged(kind, content, recurrence, reminder, info)) return event->ev_unique_id.value_or("");
  auto next = std::make_shared<EventTable>(*event);
  next->ev_mdate = RecordStamp::utcText(now());
  next->ev_mtime = true;
  next->ev_type = kindValue;
  next->ev_content = content;
  // The start is stored as midnight with the zone offset, without the time of day. The forced read
  // that follows must come after this assignment, so that the copy takes up the new text.
  next->ev_start_date = RecordStamp::dayText(startDate) + "T00:00:00.000" + DateTimeUtil::timezoneString(startDate);
  (void)next->startDate(/*force=*/true);
  next->set_ev_recurrence(recurrence);
  next->set_ev_info(infoText);
  // An event saved as another kind keeps the reminder text it had.
  if (kind == EEventType::reminder) next->set_ev_reminder(reminder);
  if (!store(next)) return saveFailed();
  return event->ev_unique_id.value_or("");
}

bool EditorEventController::store(const std::shared_ptr<EventTable>& next) {
  // A copy is written: when the write fails, the stored event stays as it was and the
  // editor keeps what the user chose.
  if (!events().updateAndSaveEvent(next)) return false;
  // Replaced only after the write succeeded, and before the sync is asked for.
  event = next;
  syncIfAsked();
  return true;
}

// The empty text it returns is saveEvent's sign for not saved. The delete methods ignore it and
// return no value, because an empty text means there that nothing was stored to delete.
std::string EditorEventController::saveFailed() const {
  Logger::warning(kTopic, "event not saved: the write failed");
  warn("saveFailed");
  return {};
}

void EditorEventController::syncIfAsked() {
  if (!needSync) return;
  // Without a running sync service the change is simply kept in the local store.
  if (SyncService* sync = Registry::instance().find<SyncService>()) sync->needSync(ESyncType::event, true);
}

// An empty text means there was no stored event, no value means the write failed, and otherwise
// the id of the deleted event is returned.
std::optional<std::string> EditorEventController::deleteEvent() {
  if (!event) return std::string();
  if (!events().deleteEvent(event)) {
    saveFailed();
    return std::nullopt;
  }
  syncIfAsked();
  return event->ev_unique_id.value_or("");
}

// Expects a copy of the current event, with its rule already shortened if need be. The kind passed
// on has no effect, since the extras are kept.
std::optional<std::string> EditorEventController::saveDeletion(std::shared_ptr<EventTable> next) {
  next->set_ev_info(makeInfo(static_cast<int>(EEventType::normal), /*deleteDate=*/true, /*keepExtras=*/true));
  next->ev_mtime = true;
  if (!store(next)) {
    saveFailed();
    return std::nullopt;
  }
  return event->ev_unique_id.value_or("");
}

std::optional<std::string> EditorEventController::deleteCurrentEvent() {
  if (!event) return std::string();
  // The only occurrence of a one-off goes with its event: nothing active stays without days.
  if (!repeats(*event)) return deleteEvent();
  return saveDeletion(std::make_shared<EventTable>(*event));
}

std::optional<std::string> EditorEventController::deleteFutureEvent() {
  if (!event) return std::string();
  const std::optional<DateTime> day = parseDay(editorDate);
  const DateTime start = dayOf(RecordStamp::toDateTime(event->startDate()));
  // From the first day on, all future days are the whole event, so it is deleted outright; the
  // same goes for an opened day that cannot be read.
  if (!repeats(*event) || !day || !start.isBefore(*day)) return deleteEvent();
  auto next = std::make_shared<EventTable>(*event);
  // The stored rule ends, not what the editor holds unsaved; an end already earlier stays.
  const bool endsLater = !event->untilDate || !RecordStamp::toDateTime(*event->untilDate).isBefore(*day);
  if (endsLater) {
    RRULE rule = *event->rule;
    // The count must go, because initStored prefers it to an UNTIL and would bring the later days
    // back into the editor.
    rule.COUNT.reset();
    // UNTIL includes the opened day, and saveDeletion then marks that day as deleted. For a weekly
    // event on 6, 13 and 20 April, deleting from the 20th leaves the 13th as the last.
    rule.UNTIL = compactDate(editorDate) + "T235959";
    Recurrence wrapper;
    wrapper.rule = rule;
    next->set_ev_recurrence(wrapper.toJson().dump());
  }
  return saveDeletion(std::move(next));
}

std::string EditorEventController::getEndTimeString() const {
  if (endTimeType != static_cast<int>(EEndTimeType::count) || !repeatCount) return {};
  return std::to_string(*repeatCount);
}

// The order is that of the picker's rows, and repeatHighlight returns an index into it. The lunar
// yearly row is left out for the "usa" language.
std::vector<RecurrencePickerData> EditorEventController::repeatEntries() const {
  const LocalDateTime start = RecordStamp::toLocalDateTime(startDate);
  std::vector<RecurrencePickerData> entries;
  auto add = [&](ERepeatType type, bool lunar, std::optional<int64_t> count = std::nullopt) {
    entries.push_back(RecurrencePickerData{.startDate = start, .type = type, .lunar = lunar, .customCount = count});
  };
  for (ERepeatType t : {ERepeatType::none, ERepeatType::day, ERepeatType::workday, ERepeatType::week,
                        ERepeatType::month, ERepeatType::monthlastday, ERepeatType::season, ERepeatType::year}) {
    add(t, false);
  }
  const bool usa = deps_.usaLanguage ? deps_.usaLanguage() : LanguageService::getInstance().getZQLanguageCode() == "usa";
  if (!usa) add(ERepeatType::year, true);
  add(ERepeatType::legalworkday, false);
  add(ERepeatType::ebbinghaus, false);
  // One row stands for all custom repeats: it takes the custom type in use, or custom days when
  // none is.
  const ERepeatType custom = (repeatType == ERepeatType::customyear || repeatType == ERepeatType::custommonth ||
                              repeatType == ERepeatType::customweek)
                                 ? repeatType
                                 : ERepeatType::customday;
  add(custom, false, customCount);
  return entries;
}

std::optional<std::size_t> EditorEventController::repeatHighlight(
    const std::vector<RecurrencePickerData>& entries) const {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The yearly type appears as a solar and a lunar row, so both fields must match. A lunar event
    // opened in the "usa" language finds no row and nothing is highlighted.
    if (entries[i].type == repeatType && entries[i].lunar == isLunar) return i;
  }
  return std::nullopt;
}

void EditorEventController::resetNewEnd() {
  // A stored event keeps the end the user gave it when its repeat changes.
  if (event) return;
  if (repeatType == ERepeatType::ebbinghaus) {
    endTimeType = static_cast<int>(EEndTimeType::count);
    // This repeat has a set number of rounds, so it ends by count; the other repeats start without
    // an end.
    repeatCount = kEbbinghausCount;
    endDate.reset();
  } else {
    endTimeType = static_cast<int>(EEndTimeType::endDate);
    endDate.reset();
    repeatCount = 1;
  }
}

void EditorEventController::chooseRepeat(ERepeatType type, bool lunar) {
  // A stored one-off is kept as one day with a count of 1; that count is no end the user
  // chose, and kept under another repeat it would save the event as a one-off again.
  const bool leavesOneOff = event && repeatType == ERepeatType::none && !isLunar &&
                            (type != ERepeatType::none || lunar) &&
                            endTimeType == static_cast<int>(EEndTimeType::count) && repeatCount == 1;
  // Assigned after the one-off test above, which needs the old repeat; assigned earlier, that test
  // would not recognise a stored one-off.
  repeatType = type;
  isLunar = lunar;
  if (leavesOneOff) {
    // The end-date type without a date means no end, so the event repeats until the user picks
    // one.
    endTimeType = static_cast<int>(EEndTimeType::endDate);
    endDate.reset();
  }
  resetNewEnd();
  checkData();
  update();
}

void EditorEventController::applyCustomRepeat(int intervalIndex, int unit, std::vector<EWeek> chosenWeeks) {
  // The picker's index starts at 0 and the interval at 1: index 0 gives 1, and 98 or more gives
  // 99.
  customCount = std::clamp(intervalIndex, 0, 98) + 1;
  weeks = std::move(chosenWeeks);
  switch (unit) {
    case 0: repeatType = ERepeatType::customday; break;
    case 1: repeatType = ERepeatType::customweek; break;
    case 2: repeatType = ERepeatType::custommonth; break;
    case 3: repeatType = ERepeatType::customyear; break;
    // An unknown unit leaves the repeat type as it was.
    default: break;
  }
  isLunar = false;
  update();
}

void EditorEventController::chooseEndTime(int index) {
  endTimeType = std::clamp(index, 0, 2);
  if (index == 0) endDate.reset();
  update();
}

void EditorEventController::setStartDate(const DateTime& date) {
  startDate = date;
  // A start moved past the end pulls the end along, and a toast tells the user.
  checkData();
  update();
}

void EditorEventController::setEndDate(const std::optional<DateTime>& date) {
  endTimeType = static_cast<int>(EEndTimeType::endDate);
  // Passing no date clears the end while keeping the end-date type, so the event has no end.
  endDate = date;
  checkData();
  update();
}

void EditorEventController::setRepeatCount(int64_t count) {
  endTimeType = static_cast<int>(EEndTimeType::count);
  repeatCount = std::clamp<int64_t>(count, 1, RRULE::kMaxCount);
  update();
}

bool EditorEventController::toggleComplete() {
  // Changes the field alone; the opened day's mark reaches the record with the next save, or with
  // a deletion that writes the event.
  isComplete = !isComplete();
  return isComplete();
}

void EditorEventController::setTitleColor(std::optional<std::uint32_t> color) {
  titleColor = color;
  update();
}

void EditorEventController::chooseCountdownType(ECountdownType type) {
  countdownType = type;
  // Only the type is set, so a birthday already chosen as lunar stays lunar. The other countdown
  // types leave the repeat alone.
  if (type == ECountdownType::birthday) repeatType = ERepeatType::year;
  checkData();
  update();
}

void EditorEventController::setNotifyTime(int hour, int minute) {
  reminderHour = std::clamp(hour, 0, 23);
  reminderMinute = std::clamp(minute, 0, 59);
  for (ReminderAdvance& a : advances) {
    // An advance with this flag set keeps its own time; the others follow the common one.
    if (a.c.value_or(false)) continue;
    a.h = reminderHour;
    a.m = reminderMinute;
  }
  update();
}

std::vector<ReminderAdvance> EditorEventController::advanceEntries() const {
  std::vector<ReminderAdvance> entries;
  for (int d : {0, -1, -2, -3, -5, -7}) {
    entries.push_back(ReminderAdvance{.d = d, .h = reminderHour, .m = reminderMinute, .c = std::nullopt});
  }
  for (const ReminderAdvance& a : advances) {
    // Entries are compared with their times: with a reminder at 9:00, a chosen advance of -1 day
    // at 8:30 matches no standard row and gets one of its own at the end. Without it
    // advanceSelection could not mark that choice.
    if (std::find(entries.begin(), entries.end(), a) == entries.end()) entries.push_back(a);
  }
  return entries;
}

// The indexes follow the order of advances, not of the rows, and an advance without a row is left
// out.
std::vector<int> EditorEventController::advanceSelection(const std::vector<ReminderAdvance>& entries) const {
  std::vector<int> selected;
  for (const ReminderAdvance& a : advances) {
    auto it = std::find(entries.begin(), entries.end(), a);
    if (it != entries.end()) selected.push_back(static_cast<int>(it - entries.begin()));
  }
  return selected;
}

bool EditorEventController::namesStartDay() const {
  // True for a one-off that does not start today; a repeat has no single day to name.
  return repeatType == ERepeatType::none && !isLunar && !DateTimeUtil::isSameDay(startDate, now());
}

bool EditorEventController::setAdvances(std::vector<ReminderAdvance> chosen) {
  // A reminder without advances would never ring.
  if (chosen.empty()) {
    // The earlier advances stay in force when the choice is refused.
    warn("selectAtLeastOne");
    return false;
  }
  // Keeps the first kMaxAdvances in the order given; the rest are dropped without a toast.
  if (chosen.size() > kMaxAdvances) chosen.resize(kMaxAdvances);
  advances = std::move(chosen);
  update();
  return true;
}

bool EditorEventController::setNotifyWechat(bool on, bool accountStored, bool accountSubscribed) {
  // True tells the caller that a stored account lacks the subscription and nothing was changed.
  // Switching off goes through in any case, and so does switching on without a stored account.
  if (on && accountStored && !accountSubscribed) return true;
  notifyWechat = on;
  update();
  return false;
}

}  // namespace moravin
