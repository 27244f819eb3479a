#include "services/calendar/calendar_event_service.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "services/calendar/calendar_event_helper.h"
#include "services/calendar/event_date_query.h"
#include "services/calendar/record_stamp.h"
#include "services/calendar/sent_upload.h"
#include "services/calendar/staged_page.h"
#include "services/reminder/reminder_service.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/date_util/date_time_util.h"
#include "utils/logger.h"
#include "utils/string_util.h"

namespace moravin {

namespace {

constexpr std::string_view kEventsTopic = "events";
constexpr int64_t kReminderType = 2;
constexpr int64_t kCountdownType = 3;

void logEventWriteFailure(const HiveStatus& status, const std::string& id) {
  if (!status.isOk()) Logger::error(kEventsTopic, "event {} not written: {}", id, status.message());
}

// The system-calendar id of an imported event without its "iid:" or "aid:" mark.
std::string_view bareSysId(std::string_view hash) {
  if (hash.starts_with("iid:")) hash.remove_prefix(4);
  if (hash.starts_with("aid:")) hash.remove_prefix(4);
  return hash;
}

}  // namespace

CalendarEventService::CalendarEventService(RecordBox<EventTable>& box, const CalendarAccount& account,
                                           const CalendarDataContext& context, const Clock& clock)
    : box_(box), account_(account), context_(context), clock_(clock) {}

std::uint64_t CalendarEventService::nextRevision() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

ReminderService* CalendarEventService::reminders() const {
  return reminders_ != nullptr ? reminders_ : ReminderService::maybe();
}

void CalendarEventService::initCalendarEventService() {
  mapEvent_.clear();
  index_.clear();
  copies_.changedAll();
  _loadAllEventsFromDb();
  revision_ = nextRevision();
  update();
}

void CalendarEventService::uninitCalendarEventService() {
  mapEvent_.clear();
  index_.clear();
  copies_.changedAll();
  revision_ = nextRevision();
  // The schedule holds the reminders of the account that signed out; none of them may
  // fire for the next user of this desktop.
  if (ReminderService* scheduler = reminders()) scheduler->cancelAllReminders();
  SharedPref::setSpecialCountdown();
  update();
}

void CalendarEventService::_loadAllEventsFromDb() {
  const bool signedIn = account_.isSignedIn();
  const std::string owner = account_.syncUMid();
  ReminderService* scheduler = reminders();
  RecordBox<EventTable>::Entries claimed;

  for (const std::shared_ptr<EventTable>& event : box_.values()) {
    if (!event) continue;
    // Parsed again at every load (the rest days may have changed since, and a rule of a
    // kind this program does not know ends by today), except right after the box's reader
    // parsed them: a heavy start would parse every event twice.
    if (!event->takeParsedOnRead()) {
      event->initRecurrence();
      event->initReminder();
      event->initInfo();
    }

    if (signedIn) {
      if (StringUtil::isEmpty(event->u_mid)) {
        event->u_mid = owner;
        if (!StringUtil::isEmpty(event->ev_unique_id)) claimed.emplace_back(*event->ev_unique_id, event);
      } else if (*event->u_mid != owner) {
        continue;
      }
    } else if (!StringUtil::isEmpty(event->u_mid)) {
      continue;
    }
    if (StringUtil::isEmpty(event->ev_unique_id)) continue;

    const std::string& id = *event->ev_unique_id;
    const int64_t status = event->ev_status.value_or(0);
    if (status == RecordStamp::kStatusActive) {
      mapEvent_.put(id, event);
      index_.addEventKey(*event);
      if (event->ev_type == kReminderType && scheduler != nullptr) scheduler->addReminder(id, /*deal=*/false);
    } else if (status == RecordStamp::kStatusDeleted) {
      mapEvent_.put(id, event);
    }
  }
  // One append for every claimed event (the modified flag is left as it was).
  if (!claimed.empty()) logEventWriteFailure(box_.putAll(claimed), "claimed on load");

  // The scheduler reads the queued events back through getEventByUniqueId, so the map must
  // be complete before the queue is processed; it is, after the views show the events
  // (thousands of reminders took their share of a heavy start).
  if (scheduler != nullptr) {
    scheduler->cancelAllReminders();
    scheduler->dealReminderQueueSoon();
  }
}

std::shared_ptr<EventTable> CalendarEventService::getEventByUniqueId(std::string_view uniqueId) const {
  const auto* found = mapEvent_.find(uniqueId);
  return found != nullptr ? *found : nullptr;
}

std::vector<std::shared_ptr<EventTable>> CalendarEventService::getEventsByDate(std::chrono::year_month_day date) const {
  const std::shared_ptr<const WorkdaySource> workdays = context_.workdays();
  EventDateQuery::Rules rules;
  rules.isWorkday = [&workdays](const DateTime& day) { return workdays && DateTimeUtil::isWorkday(day, *workdays); };
  rules.holidays = workdays.get();
  rules.completeSort = context_.cellCompleteSort();
  rules.lunar = context_.lunar();
  rules.order = EventDateQuery::Order::service;
  return EventDateQuery::run(date, account_.currentSubAccount(), mapEvent_, index_, rules);
}

std::vector<std::shared_ptr<EventTable>> CalendarEventService::getAllEvents(bool includeDeleted) const {
  std::vector<std::shared_ptr<EventTable>> events;
  events.reserve(mapEvent_.size());
  for (const auto& [id, event] : mapEvent_) {
    const int64_t status = event->ev_status.value_or(0);
    if (status == RecordStamp::kStatusActive || (includeDeleted && status == RecordStamp::kStatusDeleted)) events.push_back(event);
  }
  return events;
}

std::vector<std::shared_ptr<EventTable>> CalendarEventService::getAllCountdowns(bool onlySubAccount) const {
  return byNextOccurrence(kCountdownType, onlySubAccount);
}

std::vector<std::shared_ptr<EventTable>> CalendarEventService::getAllNotifies(bool onlySubAccount) const {
  return byNextOccurrence(kReminderType, onlySubAccount);
}

std::vector<std::shared_ptr<EventTable>> CalendarEventService::byNextOccurrence(int64_t type,
                                                                                bool onlySubAccount) const {
  const int64_t current = onlySubAccount ? account_.currentSubAccount() : 0;
  // Every key is computed once, against one reading of the clock: a comparison that read
  // the clock itself could see "now" move between two calls and break the ordering.
  const LocalDateTime now = RecordStamp::toLocalDateTime(clock_.now());
  const int64_t nowMs = RecordStamp::millis(now);
  const std::shared_ptr<const WorkdaySource> workdays = context_.workdays();
  struct Keyed {
    std::shared_ptr<EventTable> event;
    int group;     // 0 upcoming, 1 now or past
    int64_t rank;  // upcoming: soonest first; otherwise most recent first
  };
  std::vector<Keyed> keyed;
  for (const auto& [id, event] : mapEvent_) {
    if (event->ev_status != RecordStamp::kStatusActive || event->ev_type != type) continue;
    if (onlySubAccount && event->u_id != current) continue;
    const int64_t next = RecordStamp::millis(
        workdays ? CalendarEventHelper::getNearestEventDate(*event, now, *workdays) : now);
    const bool upcoming = next > nowMs;
    keyed.push_back({event, upcoming ? 0 : 1, upcoming ? next : -next});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return a.group != b.group ? a.group < b.group : a.rank < b.rank;
  });
  std::vector<std::shared_ptr<EventTable>> events;
  events.reserve(keyed.size());
  for (Keyed& k : keyed) events.push_back(std::move(k.event));
  return events;
}

std::string CalendarEventService::newUniqueId(const DateTime& date, bool lunar) const {
  const std::string prefix = "event-" + RecordStamp::compactDay(date) + "-";
  const std::string suffix = lunar ? "-1" : "-0";
  DateTime stamp = clock_.now();
  std::string id = prefix + RecordStamp::timeOfDay(stamp) + suffix;
  // A later millisecond while the id is taken (loaded, or in the box under another owner).
  for (int attempt = 0; attempt < kMaxIdAttempts; ++attempt) {
    if (!mapEvent_.contains(id) && !box_.get(id)) return id;
    stamp = stamp.add(std::chrono::milliseconds{1});
    id = prefix + RecordStamp::timeOfDay(stamp) + suffix;
  }
  Logger::error(kEventsTopic, "no free event id after {} attempts; {} is reused", kMaxIdAttempts, id);
  return id;
}

std::shared_ptr<EventTable> CalendarEventService::createNewEvent(bool lunar, const std::string& content, int64_t type,
                                                                 const std::string& info,
                                                                 const std::string& recurrence,
                                                                 const std::string& reminder, const DateTime& date,
                                                                 bool bUpdate) {
  auto event = std::make_shared<EventTable>();
  event->ev_unique_id = newUniqueId(date, lunar);
  const std::string now = RecordStamp::utcText(clock_.now());
  event->ev_cdate = now;
  event->ev_mdate = now;
  event->ev_status = RecordStamp::kStatusActive;
  event->ev_type = type;
  event->ev_mtime = true;
  event->ev_content = content;
  // The start date goes first: the end of a counted rule is computed from it.
  event->ev_start_date = RecordStamp::dayText(date) + "T00:00:00.000" + DateTimeUtil::timezoneString(date);
  event->set_ev_recurrence(recurrence);
  event->set_ev_info(info);
  if (type == kReminderType) event->set_ev_reminder(reminder);
  if (account_.isSignedIn()) {
    event->u_mid = account_.syncUMid();
    event->u_id = account_.currentSubAccount();
  } else {
    event->u_id = 0;
  }
  return updateAndSaveEvent(event, {.bReminder = true, .bUpdate = bUpdate}) ? event : nullptr;
}

bool CalendarEventService::updateAndSaveEvent(const std::shared_ptr<EventTable>& event, SaveOptions options) {
  if (!event || StringUtil::isEmpty(event->ev_unique_id)) return false;
  const std::string id = *event->ev_unique_id;
  const auto before = getEventByUniqueId(id);
  // An edit made from a copy loaded before the stored one's upload went keeps that upload
  // until the service's word on it comes.
  SentUpload<EventTable>::carry(before.get(), *event);
  // Gathered in a batch whose write fails later, the event leaves map, index and reminders
  // as they were, with the views told: shown or rung, it must be what a restart finds.
  auto takeBack = [this, id, before, options] {
    if (options.bReminder) {
      if (ReminderService* scheduler = reminders()) scheduler->removeReminder(id);
    }
    if (before) {
      stage(before, {.bReminder = options.bReminder, .bUpdate = false});
    } else {
      mapEvent_.erase(id);
      copies_.changedAll();  // a record left the map: the places of the copies moved
      revision_ = nextRevision();
      index_.deleteEventKey(id);
    }
    if (options.bUpdate) update();
  };
  const HiveStatus status = box_.put(id, event, std::move(takeBack));
  if (!status.isOk()) {
    // Shown or rung, it must be what a restart finds: the event is not taken.
    logEventWriteFailure(status, *event->ev_unique_id);
    return false;
  }
  stage(event, options);
  if (options.bUpdate) update();
  return true;
}

void CalendarEventService::stage(const std::shared_ptr<EventTable>& event, SaveOptions options) {
  const std::string& id = *event->ev_unique_id;
  mapEvent_.put(id, event);
  copies_.changed(id);
  revision_ = nextRevision();

  index_.deleteEventKey(id);
  if (event->ev_status == RecordStamp::kStatusActive) index_.addEventKey(*event);

  if (event->ev_type == kReminderType && options.bReminder) {
    if (ReminderService* scheduler = reminders()) {
      if (event->ev_status == RecordStamp::kStatusDeleted) {
        scheduler->removeReminder(id);
      } else {
        scheduler->addReminder(id, /*deal=*/true);
      }
    }
  }
}

void CalendarEventService::updateAndSaveEvents(const std::vector<std::shared_ptr<EventTable>>& events) {
  RecordBox<EventTable>::Entries staged;
  for (const auto& event : events) stageDownloaded(event, staged);
  saveStaged(staged);
}

void CalendarEventService::stageDownloaded(const std::shared_ptr<EventTable>& event,
                                           RecordBox<EventTable>::Entries& staged) {
  if (!event || StringUtil::isEmpty(event->ev_unique_id)) return;
  // Fetched for the signed-in account, it is that account's even when the service named
  // no owner: stored without one it would read as made without an account, and whoever
  // starts the program next signed out would see it.
  if (StringUtil::isEmpty(event->u_mid) && account_.isSignedIn()) event->u_mid = account_.syncUMid();
  stage(event, {.bReminder = true, .bUpdate = false});
  staged.emplace_back(*event->ev_unique_id, event);
}

void CalendarEventService::saveStaged(RecordBox<EventTable>::Entries& staged, HiveBox::WriteDone done) {
  StagedPage::save(
      *this, box_, mapEvent_, [](const EventTable& event) -> const std::string& { return *event.ev_unique_id; },
      // An event saved here meanwhile is newer and goes up whole (events are not merged).
      [](const std::shared_ptr<EventTable>&, const std::shared_ptr<EventTable>&) {}, staged, std::move(done), kEventsTopic,
      "events");
}

bool CalendarEventService::deleteEvent(const std::shared_ptr<EventTable>& event, bool bUpdate) {
  if (!event) return true;
  const auto status = event->ev_status;
  const auto modified = event->ev_mtime;
  event->ev_status = RecordStamp::kStatusDeleted;
  event->ev_mtime = true;
  if (updateAndSaveEvent(event, {.bReminder = true, .bUpdate = bUpdate})) return true;
  // Not on the disk: the event stays what a restart finds.
  event->ev_status = status;
  event->ev_mtime = modified;
  return false;
}

void CalendarEventService::deleteEventsBySubAccount(int64_t subAccount) {
  // A save replaces the value of a present key only, so walking the map stays valid.
  for (auto& [id, event] : mapEvent_) {
    if (event->ev_status != RecordStamp::kStatusActive || event->u_id != subAccount) continue;
    deleteEvent(event, /*bUpdate=*/false);
  }
  update();
}

std::shared_ptr<const EventSnapshot> CalendarEventService::snapshot() {
  if (snapshot_ && copies_.current()) return snapshot_;
  const auto& copies = copies_.renew(mapEvent_, &EventSnapshot::readOnlyCopy);
  auto next = std::make_shared<EventSnapshot>();
  next->eventList.reserve(copies.size());
  auto copy = copies.begin();
  for (const auto& [id, event] : mapEvent_) {
    next->mapEvent.put(id, *copy);
    if (*copy && (*copy)->ev_status == RecordStamp::kStatusActive) next->eventList.push_back(*copy);
    ++copy;
  }
  next->index = index_;
  snapshot_ = std::move(next);
  return snapshot_;
}

std::shared_ptr<EventTable> CalendarEventService::getSysDataByHash(std::string_view id) const {
  if (id.empty()) return nullptr;
  for (const auto& [key, event] : mapEvent_) {
    const std::string_view bare = bareSysId(event->info.SYSHASH ? std::string_view(*event->info.SYSHASH) : "");
    if (!bare.empty() && bare == id) return event;
  }
  return nullptr;
}

bool CalendarEventService::isUnsyncDataExist() const {
  return std::any_of(mapEvent_.begin(), mapEvent_.end(),
                     [](const auto& entry) { return entry.second->ev_mtime.value_or(false); });
}

bool CalendarEventService::isUnauthDataExist() const {
  return std::any_of(mapEvent_.begin(), mapEvent_.end(),
                     [](const auto& entry) { return StringUtil::isEmpty(entry.second->u_mid); });
}

}  // namespace moravin
