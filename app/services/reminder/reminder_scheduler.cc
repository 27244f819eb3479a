#include "services/reminder/reminder_scheduler.h"

#include <algorithm>
#include <ctime>
#include <limits>

#include <glibmm/main.h>
#include <nlohmann/json.hpp>

#include "services/calendar/calendar_event_helper.h"
#include "services/reminder/reminder_moment.h"
#include "utils/date_util/date_time.h"
#include "utils/logger.h"
#include "utils/markdown/mark_down.h"
#include "utils/string_util.h"

namespace moravin {

namespace {

using namespace std::chrono;

constexpr std::int64_t kActive = 1;
constexpr std::int64_t kReminderType = 2;
// Occurrences tried per slot: a daily rule needs two or three, a rule whose next dates
// were all removed one per removed date.
constexpr int kMaxOccurrenceSteps = 400;
// An advance of more than ten years before its occurrence is a corrupt value.
constexpr std::int64_t kMaxAdvanceDays = 3660;

LocalDateTime toLocal(std::int64_t micros) { return RecordClock::toLocal(UtcDateTime{microseconds{micros}}); }

std::string dayKey(LocalDateTime t) {
  const year_month_day ymd(floor<days>(t));
  return fmt::format("{:04}{:02}{:02}", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                     static_cast<unsigned>(ymd.day()));
}

std::string show(LocalDateTime t) {
  const year_month_day ymd(floor<days>(t));
  const hh_mm_ss<seconds> tod(floor<seconds>(t - floor<days>(t)));
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), tod.hours().count(),
                     tod.minutes().count(), tod.seconds().count());
}

}  // namespace

ReminderScheduler::ReminderScheduler(const Clock& clock, std::shared_ptr<ReminderNotifier> notifier, Deps deps)
    : clock_(clock), notifier_(std::move(notifier)), deps_(std::move(deps)) {
  if (!deps_.nearest) {
    deps_.nearest = [](const EventTable& event, LocalDateTime after) {
      return CalendarEventHelper::getNearestEventDate(event, after, *CalendarEventHelper::workdaySource());
    };
  }
  const std::int64_t now = nowMicros();
  setHandled(now);
  if (deps_.loadHandled) {
    if (const std::optional<std::int64_t> stored = deps_.loadHandled()) {
      const std::int64_t oldest = now - duration_cast<microseconds>(kMaxLateness).count();
      if (*stored < oldest) {
        Logger::info("reminder", "reminders due before {} passed while closed and are dropped",
                     show(toLocal(oldest)));
      }
      // What passed while the program was closed rings at the first tick, up to a day back.
      setHandled(std::clamp(*stored, oldest, now));
    }
  }
  if (deps_.loadRung) {
    if (const std::optional<std::string> stored = deps_.loadRung()) decodeRung(*stored);
  }
  forgetOldRungs(now);
  zone_ = zoneStamp(now);
  planDay_ = floor<days>(toLocal(now));
}

ReminderScheduler::~ReminderScheduler() = default;

void ReminderScheduler::onInit() {
  timerOn_ = deps_.startTimer;
  arm();
}

void ReminderScheduler::onClose() {
  timerOn_ = false;
  wake_.disconnect();
  persistHandled();
}

void ReminderScheduler::arm() {
  if (!timerOn_) return;
  wake_.disconnect();
  if (!filled_ || dealSoon_.connected()) return;  // the end of the deal arms it
  wake_ = Glib::signal_timeout().connect(
      [this] {
        // This source ends with the callback; the tick arms the next one.
        wake_ = sigc::connection();
        tick();
        return false;
      },
      static_cast<unsigned>(nextWake().count()));
  lifetime().add(wake_);
}

std::chrono::milliseconds ReminderScheduler::nextWake() const {
  const std::int64_t now = nowMicros();
  // A new day brings moments into the window: a wake plans it at midnight, or at once when
  // the day planned for is not today's (the clock moved before any wake saw it). So no sleep
  // outlasts the day (25 hours at most), whatever a set clock reads.
  std::int64_t until =
      floor<days>(toLocal(now)) == planDay_ ? ReminderMoment::firstPass(LocalDateTime{planDay_ + days{1}}) : now;
  if (!byTime_.empty()) until = std::min(until, byTime_.begin()->at);
  // Rounded up: a timeout a moment early would find nothing due and sleep again.
  return milliseconds{(std::max<std::int64_t>(until - now, 0) + 999) / 1000};
}

void ReminderScheduler::addReminder(const std::string& uniqueId, bool deal) {
  addQueue_.push_back(uniqueId);
  if (deal) dealReminderQueue();
}

void ReminderScheduler::removeReminder(const std::string& uniqueId) {
  removeQueue_.push_back(uniqueId);
  dealReminderQueue();
}

void ReminderScheduler::dealReminderQueueSoon() {
  if (dealSoon_.connected()) return;
  // Below the redraws, so the window shows the loaded events first, and with the
  // default idles, never below them: GLib runs every ready source of the highest ready
  // priority in each turn, so a run of default idles (an import's stretches, a tab's
  // card slices) that never ends would hold a lower priority for its whole length, and
  // ticks wait for the deal as they wait for the load.
  dealSoon_ = Glib::signal_idle().connect(
      [this] {
        if (!dealSome(kDealSlice)) return true;
        filled_ = true;
        reloading_ = false;
        dealSoon_ = sigc::connection();
        arm();
        return false;
      },
      Glib::PRIORITY_DEFAULT_IDLE);
  lifetime().add(dealSoon_);
}

void ReminderScheduler::dealReminderQueue() {
  // What is due rings first, so an edit is planned from now: a moment it passed over does
  // not ring because the last wake came before it (hours before, on an idle day). Not in a
  // load, whose emptied schedule would let that wake pass over what it should catch up.
  if (filled_ && !reloading_ && !dealSoon_.connected()) tick();
  dealSoon_.disconnect();
  (void)dealSome(std::numeric_limits<std::size_t>::max());
  filled_ = true;
  reloading_ = false;
  arm();
}

bool ReminderScheduler::dealSome(std::size_t limit) {
  if (followClockBack(nowMicros())) planAll();
  std::size_t dealt = 0;
  while (!removeQueue_.empty() && dealt < limit) {
    const std::string id = std::move(removeQueue_.front());
    removeQueue_.pop_front();
    ++dealt;
    if (id.empty()) continue;
    cancelReminder(id);
    byEvent_.erase(id);
  }
  while (!addQueue_.empty() && dealt < limit) {
    const std::string id = std::move(addQueue_.front());
    addQueue_.pop_front();
    ++dealt;
    if (!id.empty()) setReminder(id);
  }
  return removeQueue_.empty() && addQueue_.empty();
}

void ReminderScheduler::cancelAllReminders() {
  byEvent_.clear();
  byTime_.clear();
  reloading_ = true;
}

void ReminderScheduler::cancelReminder(const std::string& uniqueId) {
  const auto found = byEvent_.find(uniqueId);
  if (found == byEvent_.end()) return;
  for (std::optional<Planned>& slot : found->second) {
    if (slot) byTime_.erase(Key{slot->at, slot->uniqueId, slot->slot});
    slot.reset();
  }
}

std::optional<LocalDateTime> ReminderScheduler::nextOccurrence(const EventTable& event, LocalDateTime after) const {
  for (int step = 0; step < kMaxOccurrenceSteps; ++step) {
    const LocalDateTime next = deps_.nearest(event, after);
    // A rule that cannot be read answers the very time it was asked about.
    if (next == after) return std::nullopt;
    const std::vector<std::string>& removed = event.info.deleteDates();
    if (removed.empty() || std::find(removed.begin(), removed.end(), dayKey(next)) == removed.end()) return next;
    if (next < after) return std::nullopt;  // an ended series whose last date was removed
    after = next;
  }
  return std::nullopt;
}

void ReminderScheduler::setReminder(const std::string& uniqueId) {
  cancelReminder(uniqueId);
  const std::shared_ptr<const EventTable> event = deps_.findEvent ? deps_.findEvent(uniqueId) : nullptr;
  if (!event || event->ev_status.value_or(kActive) != kActive || event->ev_type.value_or(0) != kReminderType) {
    byEvent_.erase(uniqueId);
    return;
  }
  if (!event->rule) {
    Logger::info("reminder", "{}: repeat rule unreadable, not scheduled", uniqueId);
    byEvent_.erase(uniqueId);
    return;
  }
  Slots& slots = byEvent_[uniqueId];
  handledDirty_ = true;  // an edit that skipped a passed moment must not ring it after a restart

  const LocalDateTime nowLocal = toLocal(nowMicros());
  const LocalDateTime limit = nowLocal + days{kWindowDays};
  const LocalDateTime aheadLocal = toLocal(handled_);
  static const std::vector<ReminderAdvance> kNone;
  const std::vector<ReminderAdvance>& advances =
      event->reminder && event->reminder->list ? *event->reminder->list : kNone;
  if (advances.size() > static_cast<std::size_t>(kMaxSlots)) {
    Logger::info("reminder", "{}: {} advance reminders, the first {} are kept", uniqueId, advances.size(), kMaxSlots);
  }

  for (int i = 0; i < kMaxSlots && i < static_cast<int>(advances.size()); ++i) {
    const ReminderAdvance& advance = advances[static_cast<std::size_t>(i)];
    const std::int64_t d = std::clamp<std::int64_t>(advance.d.value_or(0), -kMaxAdvanceDays, 0);
    const std::int64_t h = advance.h ? std::clamp<std::int64_t>(*advance.h, 0, 23) : 8;
    const std::int64_t m = advance.m ? std::clamp<std::int64_t>(*advance.m, 0, 59) : 0;
    const auto momentOf = [&](LocalDateTime occurrence) {
      return LocalDateTime{floor<days>(occurrence) + days{d} + hours{h} + minutes{m}};
    };
    // A moment lies at most a day after its occurrence's midnight, so no occurrence before
    // this can have a moment after the handled instant. The odd microsecond keeps it apart
    // from every real occurrence (see nextOccurrence).
    LocalDateTime after = aheadLocal + days{-d} - days{1} - microseconds{1};
    for (int step = 0; step < kMaxOccurrenceSteps; ++step) {
      const std::optional<LocalDateTime> occurrence = nextOccurrence(*event, after);
      if (!occurrence) break;
      const LocalDateTime moment = momentOf(*occurrence);
      if (moment > limit) break;
      if (!rung_.contains(Rung{uniqueId, i, moment})) {
        // One made during the repeated hour for later in it rings at its second pass.
        if (const std::optional<std::int64_t> at = ReminderMoment::ringsAt(moment, handled_)) {
          slots[static_cast<std::size_t>(i)] = Planned{uniqueId, i, *occurrence, moment, *at};
          byTime_.insert(Key{*at, uniqueId, i});
          break;
        }
      }
      if (*occurrence <= after) break;  // the series has ended
      after = *occurrence;
    }
  }
}

void ReminderScheduler::tick() { wake(false); }

void ReminderScheduler::clockChanged() { wake(true); }

void ReminderScheduler::wake(bool replanAll) {
  // Before the events are first handed over nothing is known that could ring, and moving
  // the handled instant on would pass over every moment that falls while the program
  // starts: those ring at the first wake after the load instead. So do moments that pass
  // while a reload waits for its deal. The end of the deal arms the timer.
  if (!filled_ || dealSoon_.connected()) return;
  tzset();  // a changed system zone is read again
  const std::int64_t now = nowMicros();
  if (followZoneEast()) replanAll = true;
  if (followClockBack(now)) replanAll = true;
  const std::string zone = zoneStamp(now);
  const local_days today = floor<days>(toLocal(now));
  if (zone != zone_ || today != planDay_) {
    // Local moments map to other instants after a zone or offset change, and a new day
    // brings moments into the 30-day window.
    zone_ = zone;
    planDay_ = today;
    replanAll = true;
  }
  if (replanAll) planAll();

  std::vector<std::string> ring;
  std::vector<std::string> replan;
  const std::int64_t oldest = now - duration_cast<microseconds>(kMaxLateness).count();
  while (!byTime_.empty() && byTime_.begin()->at <= now) {
    const Key key = *byTime_.begin();
    byTime_.erase(byTime_.begin());
    std::optional<Planned>& slot = byEvent_[key.uniqueId][static_cast<std::size_t>(key.slot)];
    if (slot && key.at < oldest) {
      Logger::info("reminder", "{}: reminder of {} missed by more than a day, dropped", key.uniqueId,
                   show(slot->moment));
    } else {
      if (std::find(ring.begin(), ring.end(), key.uniqueId) == ring.end()) ring.push_back(key.uniqueId);
      // Before the event is planned again, which must pass over this moment.
      if (slot) {
        rung_.insert(Rung{key.uniqueId, key.slot, slot->moment});
        rungDirty_ = true;
      }
    }
    slot.reset();
    if (std::find(replan.begin(), replan.end(), key.uniqueId) == replan.end()) replan.push_back(key.uniqueId);
  }
  setHandled(std::max(handled_, now));
  forgetOldRungs(now);
  for (const std::string& id : replan) setReminder(id);
  for (const std::string& id : ring) {
    const std::shared_ptr<const EventTable> event = deps_.findEvent ? deps_.findEvent(id) : nullptr;
    if (event && event->ev_status.value_or(kActive) == kActive) showNotification(*event);
  }
  if (!replan.empty()) handledDirty_ = true;
  if (handledDirty_ || rungDirty_) persistHandled();
  arm();
}

bool ReminderScheduler::followClockBack(std::int64_t now) {
  if (now >= handled_) return false;
  Logger::info("reminder", "the clock went back from {} to {}: reminders from then on are planned again",
               show(toLocal(handled_)), show(toLocal(now)));
  setHandled(now);
  handledDirty_ = true;
  return true;
}

bool ReminderScheduler::followZoneEast() {
  const LocalDateTime wallNow = toLocal(handled_);
  if (wallNow <= handledWall_) return false;  // the same zone, or one west of it: nothing skipped
  // The first instant of the old wall time in the new zone (just after it, if it falls in a
  // gap): what lies after it and is due now is what the change skipped.
  const std::int64_t back = ReminderMoment::firstPass(handledWall_);
  Logger::info("reminder", "the zone moved the wall clock from {} to {}: reminders between ring now",
               show(handledWall_), show(wallNow));
  if (back < handled_) {
    handled_ = back;
    handledDirty_ = true;
  }
  // The wall time handled stays: a wall time at the skip's start was not handled.
  return true;
}

void ReminderScheduler::setHandled(std::int64_t instant) {
  handled_ = instant;
  handledWall_ = toLocal(instant);
}

void ReminderScheduler::forgetOldRungs(std::int64_t now) {
  const LocalDateTime oldest = toLocal(now) - duration_cast<microseconds>(kRungMemory);
  if (std::erase_if(rung_, [&](const Rung& r) { return r.moment < oldest; }) > 0) rungDirty_ = true;
}

void ReminderScheduler::planAll() {
  std::vector<std::string> ids;
  ids.reserve(byEvent_.size());
  for (const auto& [id, slots] : byEvent_) ids.push_back(id);
  for (const std::string& id : ids) setReminder(id);
}

void ReminderScheduler::persistHandled() {
  handledDirty_ = false;
  if (deps_.saveHandled) deps_.saveHandled(handled_);
  if (rungDirty_ && deps_.saveRung) deps_.saveRung(encodeRung());
  rungDirty_ = false;
}

// [[unique id, slot, moment as local microseconds], ...]
std::string ReminderScheduler::encodeRung() const {
  nlohmann::json list = nlohmann::json::array();
  for (const Rung& r : rung_) list.push_back({r.uniqueId, r.slot, r.moment.time_since_epoch().count()});
  return list.dump();
}

void ReminderScheduler::decodeRung(const std::string& text) {
  const nlohmann::json list = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!list.is_array()) {
    Logger::warning("reminder", "the record of rung reminders is unreadable and starts empty");
    return;
  }
  std::size_t skipped = 0;
  for (const nlohmann::json& item : list) {
    if (item.is_array() && item.size() == 3 && item[0].is_string() && item[1].is_number_integer() &&
        item[2].is_number_integer()) {
      const auto slot = item[1].get<std::int64_t>();
      const auto micros = item[2].get<std::int64_t>();
      if (slot >= 0 && slot < kMaxSlots && micros > -DateTime::kMaxMicros && micros < DateTime::kMaxMicros) {
        rung_.insert(Rung{item[0].get<std::string>(), static_cast<int>(slot), LocalDateTime{microseconds{micros}}});
        continue;
      }
    }
    ++skipped;
  }
  if (skipped > 0) Logger::warning("reminder", "{} unreadable entries of rung reminders skipped", skipped);
}

void ReminderScheduler::showNotification(const EventTable& event) {
  MarkDown line;
  line.parse(StringUtil::trim(event.ev_content.value_or("")), /*appendDelay=*/false);
  ReminderNotification n;
  const std::string uniqueId = event.ev_unique_id.value_or("");
  n.id = notificationKey(uniqueId);
  n.title = deps_.title ? deps_.title() : "Moravin";
  n.body = line.text;
  n.iconPath = deps_.iconPath;
  n.timeoutMs = 15000;
  Logger::info("reminder", "showNotification {}", uniqueId);
  if (notifier_) notifier_->show(n);
}

std::int64_t ReminderScheduler::notificationKey(const std::string& uniqueId) {
  const auto next = static_cast<std::int64_t>(notificationKeys_.size()) + 1;
  return notificationKeys_.try_emplace(uniqueId, next).first->second;
}

std::vector<ReminderScheduler::Planned> ReminderScheduler::planned() const {
  std::vector<Planned> out;
  out.reserve(byTime_.size());
  for (const Key& key : byTime_) {
    const auto found = byEvent_.find(key.uniqueId);
    if (found != byEvent_.end() && found->second[static_cast<std::size_t>(key.slot)]) {
      out.push_back(*found->second[static_cast<std::size_t>(key.slot)]);
    }
  }
  return out;
}

std::string ReminderScheduler::zoneStamp(std::int64_t nowMicros) {
  const std::time_t t = static_cast<std::time_t>(nowMicros / 1'000'000);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return {};
  return fmt::format("{} {}", tm.tm_zone ? tm.tm_zone : "", tm.tm_gmtoff);
}

}  // namespace moravin
