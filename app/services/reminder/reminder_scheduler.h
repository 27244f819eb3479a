// Turns the reminder events into desktop notifications. Every advance reminder of an event
// (its slot, at most kMaxSlots) rings at its own moment: the occurrence's day plus the
// slot's day offset, at the slot's time of day (08:00 when unset). Each slot plans the first
// occurrence whose moment lies after the instant handled so far, has not rung yet and lies
// at most 30 days ahead. A wall time the autumn change repeats rings at its first pass not
// yet handled: one planned before the change at the first pass, one made during the
// repeated hour at the second; never at both (ReminderMoment, which the editor's
// passed-moment check shares).
//
// A wake rings every moment in (handled instant, now], once per event, then plans the event
// again; so a late wake or a sleeping computer loses nothing. The scheduler sleeps until the
// next moment or local midnight and nothing else: a clock moved meanwhile (a resume, a set
// clock, a new zone) is the day clock's to tell, through clockChanged(), which looks at once.
// A wall clock that reads earlier than the handled instant takes the handled instant back
// with it, so a reminder for the span between still rings; what rang is remembered per
// (event, slot, moment) for kRungMemory, so none rings twice. A zone change east moves the
// wall clock past wall times still ahead in the old zone: the handled instant goes back to
// the new zone's instant of the wall time it was handled at, so those wall times ring once
// when the change is noticed (going west the wall times come again, and what rang stays
// rung). Wakes wait for the event service's first load (the first
// dealing of the queue, which a load defers until the main loop is idle): a moment passed
// during a slow start rings at the first wake after it. Moments more than a day old are
// logged and dropped. The handled instant and what rang are kept in a local store, so a
// restart rings what was missed while closed (up to a day back) and repeats nothing.
// Everything is planned again when the local day, the zone or its offset changes.
//
// Entries are keyed by (event unique id, slot). Clock, notifier, event look-up and store are
// injected; GTK-free. UI thread.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <sigc++/connection.h>

#include "services/calendar/usermodel/event_table.h"
#include "services/reminder/reminder_notifier.h"
#include "services/reminder/reminder_service.h"
#include "utils/date_util/clock.h"

namespace moravin {

class ReminderScheduler final : public ReminderService {
 public:
  static constexpr int kMaxSlots = 5;          // the editor stores at most five advances
  static constexpr int kWindowDays = 30;       // how far ahead a slot is planned
  static constexpr auto kMaxLateness = std::chrono::hours(24);  // older moments are dropped
  // How long a rung moment is remembered: a handled instant never goes back further than a
  // day at a start, and a clock set back by more than that is no correction.
  static constexpr auto kRungMemory = std::chrono::hours(48);

  struct Deps {
    // The loaded event of any status under a unique id; null when unknown.
    std::function<std::shared_ptr<const EventTable>(std::string_view)> findEvent;
    // The next occurrence after `after` (CalendarEventHelper::getNearestEventDate); unset,
    // that with the installed work-day source.
    std::function<LocalDateTime(const EventTable&, LocalDateTime after)> nearest;
    // The handled instant (microseconds since the epoch) kept across runs.
    std::function<std::optional<std::int64_t>()> loadHandled;
    std::function<void(std::int64_t)> saveHandled;
    // What rang lately (a text of the scheduler's own) kept beside it.
    std::function<std::optional<std::string>()> loadRung;
    std::function<void(const std::string&)> saveRung;
    // The notification's title (the translated application name) and icon file.
    std::function<std::string()> title;
    std::string iconPath;
    // Sleeps on a main-loop timeout until each wake when true (the program); tests call
    // tick() themselves.
    bool startTimer = true;
  };

  // `clock` outlives the scheduler.
  ReminderScheduler(const Clock& clock, std::shared_ptr<ReminderNotifier> notifier, Deps deps);
  ~ReminderScheduler() override;

  void onInit() override;
  void onClose() override;

  void addReminder(const std::string& uniqueId, bool deal) override;
  void removeReminder(const std::string& uniqueId) override;
  void dealReminderQueue() override;
  void dealReminderQueueSoon() override;
  // Reminders an idle turn deals at most: a heavy load's queue is dealt over several
  // turns, so that a frame or a timer due meanwhile (the window's first) is not held up
  // until thousands are set; ticks wait for the last turn.
  static constexpr std::size_t kDealSlice = 500;
  void cancelAllReminders() override;

  // Plans every slot of the event afresh (nothing for an unknown, deleted or unreadable one).
  void setReminder(const std::string& uniqueId);
  // Removes every planned slot of the event.
  void cancelReminder(const std::string& uniqueId);
  // Rings what is due now (and looks whether the clock went back, the day or the zone
  // changed); the timer calls it at each wake.
  void tick();
  // Plans everything afresh from the clock's reading now and rings what is due.
  void clockChanged() override;
  // How long to sleep from now until the next wake: the first planned moment or local
  // midnight, whichever comes first; rounded up to the millisecond.
  [[nodiscard]] std::chrono::milliseconds nextWake() const;
  // Shows the event's notification under the event's own notification key.
  void showNotification(const EventTable& event);
  // The notification key of a unique id: the same for one id during the whole run, never
  // the same for two ids (ids made within one second differ only in their milliseconds,
  // so no key is derived from the id's text). Counts from 1.
  [[nodiscard]] std::int64_t notificationKey(const std::string& uniqueId);

  struct Planned {
    std::string uniqueId;
    int slot = 0;
    LocalDateTime occurrence;   // the occurrence the slot reminds of
    LocalDateTime moment;       // when it rings, local wall time
    std::int64_t at = 0;        // the moment as an instant (microseconds since the epoch)
  };
  // The planned entries in ringing order (tests, diagnostics).
  [[nodiscard]] std::vector<Planned> planned() const;
  [[nodiscard]] std::size_t plannedCount() const { return byTime_.size(); }
  [[nodiscard]] std::int64_t handledInstant() const { return handled_; }
  // Moments remembered as rung (tests, diagnostics).
  [[nodiscard]] std::size_t rungCount() const { return rung_.size(); }

 private:
  struct Key {
    std::int64_t at;
    std::string uniqueId;
    int slot;
    friend auto operator<=>(const Key&, const Key&) = default;
  };
  using Slots = std::array<std::optional<Planned>, kMaxSlots>;
  // A moment that rang: its local wall time, so the second pass of a repeated hour and a
  // clock set back find it alike.
  struct Rung {
    std::string uniqueId;
    int slot;
    LocalDateTime moment;
    friend auto operator<=>(const Rung&, const Rung&) = default;
  };

  [[nodiscard]] std::int64_t nowMicros() const { return clock_.now().microsecondsSinceEpoch(); }
  [[nodiscard]] std::optional<LocalDateTime> nextOccurrence(const EventTable& event, LocalDateTime after) const;
  void planAll();
  // Rings what is due; with `replanAll` every event is planned again first.
  void wake(bool replanAll);
  // A clock that reads earlier than the handled instant takes it back; true when it did.
  bool followClockBack(std::int64_t now);
  // A zone that reads the handled instant as a later wall time than the zone it was handled
  // in takes it back to that wall time; true when it did.
  bool followZoneEast();
  void setHandled(std::int64_t instant);
  void forgetOldRungs(std::int64_t now);
  // (Re)starts the timeout for the next wake (none before the first load is dealt).
  void arm();
  void persistHandled();
  [[nodiscard]] std::string encodeRung() const;
  void decodeRung(const std::string& text);
  // Zone name and UTC offset now: a change of either plans everything again.
  [[nodiscard]] static std::string zoneStamp(std::int64_t nowMicros);

  const Clock& clock_;
  // Deals at most `limit` queued entries (removals first); true when the queue is empty.
  bool dealSome(std::size_t limit);

  std::shared_ptr<ReminderNotifier> notifier_;
  Deps deps_;
  std::deque<std::string> addQueue_;
  std::deque<std::string> removeQueue_;
  std::unordered_map<std::string, Slots> byEvent_;
  std::set<Key> byTime_;
  std::int64_t handled_ = 0;
  // The wall time handled_ read as when it was set: a zone change leaves this as it was.
  LocalDateTime handledWall_{};
  bool handledDirty_ = false;
  bool filled_ = false;  // the queue was dealt once: the events are known
  bool reloading_ = false;  // the schedule was emptied for a load not dealt yet
  std::set<Rung> rung_;
  bool rungDirty_ = false;
  bool timerOn_ = false;  // between onInit and onClose, with startTimer
  sigc::connection wake_;  // the timeout of the next wake
  sigc::connection dealSoon_;  // a deal waiting for (or going on in) an idle main loop
  std::chrono::local_days planDay_{};
  std::string zone_;
  std::unordered_map<std::string, std::int64_t> notificationKeys_;  // unique id -> key, for the run
};

}  // namespace moravin
