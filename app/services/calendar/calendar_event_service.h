// Owns the loaded events of the signed-in owner (or of nobody when signed out) with their
// occurrence index, saves and soft-deletes them in the event box, keeps the reminder
// scheduler in step and notifies its views. The events are shared with the box's index:
// a change to a returned object is live at once and reaches the file at the next save.
// Permanent service; UI thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/controller.h"
#include "framework/registry.h"
#include "services/calendar/calendar_account.h"
#include "services/calendar/calendar_data_context.h"
#include "services/calendar/event_date_query.h"
#include "services/calendar/event_index.h"
#include "services/calendar/event_snapshot.h"
#include "services/calendar/record_copies.h"
#include "services/calendar/usermodel/event_table.h"
#include "storage/hive_db/record_box.h"
#include "utils/date_util/clock.h"

namespace moravin {

class ReminderService;

struct EventSaveOptions {
  bool bReminder = true;  // keep a reminder event's schedule in step
  bool bUpdate = true;    // notify the views
};

class CalendarEventService final : public Controller, public Registered<CalendarEventService> {
 public:
  // Later milliseconds tried for a new unique id that is taken already: two events made
  // within one millisecond must not share an id (the second would replace the first).
  static constexpr int kMaxIdAttempts = 100'000;

  using SaveOptions = EventSaveOptions;

  // `box`, `account`, `context` and `clock` outlive the service.
  CalendarEventService(RecordBox<EventTable>& box, const CalendarAccount& account,
                       const CalendarDataContext& context, const Clock& clock);

  // The scheduler to drive; unset, the registered ReminderService is looked up at each
  // use (none registered: reminders are left alone).
  void setReminderService(ReminderService* reminders) { reminders_ = reminders; }

  // Clears the maps and the index, loads the box (claiming ownerless events when signed
  // in), rebuilds the reminder schedule and notifies.
  void initCalendarEventService();
  // Sign-out: clears the maps and the index, cancels every scheduled reminder (they belong
  // to the account that left), writes "special_countdown" and notifies. The box stays.
  void uninitCalendarEventService();

  // Any status; none when not loaded.
  [[nodiscard]] std::shared_ptr<EventTable> getEventByUniqueId(std::string_view uniqueId) const;

  // The events that show on `date` in the current sub-account, in display order.
  [[nodiscard]] std::vector<std::shared_ptr<EventTable>> getEventsByDate(std::chrono::year_month_day date) const;

  // Active events in map order; with `includeDeleted` the deleted ones too, each in its place.
  [[nodiscard]] std::vector<std::shared_ptr<EventTable>> getAllEvents(bool includeDeleted = false) const;
  // Active countdowns (type 3) / reminders (type 2), optionally of the current sub-account
  // only: upcoming ones first, soonest first, then past ones, most recent first.
  [[nodiscard]] std::vector<std::shared_ptr<EventTable>> getAllCountdowns(bool onlySubAccount = false) const;
  [[nodiscard]] std::vector<std::shared_ptr<EventTable>> getAllNotifies(bool onlySubAccount = false) const;

  // Builds a new active event of `type` (1 normal, 2 reminder, 3 countdown) for the day of
  // `date`, saves it and returns it. `reminder` is kept for type 2 only. Nullptr when the
  // box did not take it (nothing is kept).
  std::shared_ptr<EventTable> createNewEvent(bool lunar, const std::string& content, std::int64_t type,
                                             const std::string& info, const std::string& recurrence,
                                             const std::string& reminder, const DateTime& date, bool bUpdate = true);

  // Writes the event as it is to box, map and index. The caller sets ev_mtime and ev_mdate.
  // Nothing happens for an empty unique id (false). False when the box did not take the
  // event: map, index and reminders stay as they were and nobody is notified (an event
  // changed in place is changed all the same: callers that must keep the stored one save
  // a copy).
  bool updateAndSaveEvent(const std::shared_ptr<EventTable>& event, SaveOptions options = {});
  // Saves each without notifying, then notifies once.
  void updateAndSaveEvents(const std::vector<std::shared_ptr<EventTable>>& events);
  // The same spread over several main-loop turns (a download without an owner takes the
  // signed-in account's): stageDownloaded takes one downloaded
  // event into map, index and reminders and adds its box entry to `staged`, writing and
  // notifying nothing; saveStaged writes the staged entries the map still holds in one
  // box write, empties `staged` and notifies once. With `done` the write runs on the
  // box's writer thread and `done` hears when it is on the disk.
  void stageDownloaded(const std::shared_ptr<EventTable>& event, RecordBox<EventTable>::Entries& staged);
  void saveStaged(RecordBox<EventTable>::Entries& staged, HiveBox::WriteDone done = nullptr);
  // Soft delete: status 2, modified; the event stays in the map and the box for upload.
  // False when the box did not take it: the event is then as it was.
  bool deleteEvent(const std::shared_ptr<EventTable>& event, bool bUpdate = true);
  // Soft-deletes every active event of the sub-account, then notifies once.
  void deleteEventsBySubAccount(std::int64_t subAccount);

  // The first event (any status) imported from the system-calendar event `id` (its stored
  // id with an "iid:" or "aid:" mark, or bare); none for an empty id.
  [[nodiscard]] std::shared_ptr<EventTable> getSysDataByHash(std::string_view id) const;
  [[nodiscard]] bool isSysDataExist(std::string_view id) const { return getSysDataByHash(id) != nullptr; }

  // Some loaded event (any status) is modified since its upload / has no owner.
  [[nodiscard]] bool isUnsyncDataExist() const;
  [[nodiscard]] bool isUnauthDataExist() const;

  // The maps the month grid reads.
  [[nodiscard]] const EventMap& mapEvent() const { return mapEvent_; }
  [[nodiscard]] const EventIndex& eventIndex() const { return index_; }
  // Changes whenever the map or the index does (a load, a sign-out, a save), to a number
  // no other state of any service object had: a look-up over them kept with it can tell
  // whether it still stands.
  [[nodiscard]] std::uint64_t revision() const { return revision_; }

  // What the agenda worker reads: the loaded events as they were when last saved through
  // this service (or loaded), with the index. Only records saved since the last snapshot
  // are copied again; the rest and, when nothing was saved, the whole snapshot are the
  // ones handed out before. A record changed in place reaches it when it is saved, as
  // it reaches the box.
  [[nodiscard]] std::shared_ptr<const EventSnapshot> snapshot();

  // Gathers this service's box writes into one write until the batch ends, for a caller
  // saving many records in one go. Should that write fail, the saves gathered take their
  // events back out of map, index and reminders as a failed save does (and notify when
  // they had).
  [[nodiscard]] RecordBox<EventTable>::Batch writeBatch() { return box_.batch(); }

 private:
  void _loadAllEventsFromDb();
  [[nodiscard]] ReminderService* reminders() const;
  // A save without the box write: map, occurrence index, reminders.
  void stage(const std::shared_ptr<EventTable>& event, SaveOptions options);
  // Active events of one type, sorted by their next occurrence as above.
  [[nodiscard]] std::vector<std::shared_ptr<EventTable>> byNextOccurrence(std::int64_t type,
                                                                          bool onlySubAccount) const;
  [[nodiscard]] std::string newUniqueId(const DateTime& date, bool lunar) const;
  [[nodiscard]] static std::uint64_t nextRevision();

  RecordBox<EventTable>& box_;
  const CalendarAccount& account_;
  const CalendarDataContext& context_;
  const Clock& clock_;
  ReminderService* reminders_ = nullptr;
  EventMap mapEvent_;
  EventIndex index_;
  RecordCopies<EventTable> copies_;                // of mapEvent_'s records, for snapshot()
  std::shared_ptr<const EventSnapshot> snapshot_;  // the last one made
  std::uint64_t revision_ = nextRevision();
};

}  // namespace moravin
