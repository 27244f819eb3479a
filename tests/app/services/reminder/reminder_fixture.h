// A scheduler on a fixed clock with a recording notifier, an in-memory event map and an
// in-memory store for the handled instant and what rang; events built as the reminder editor stores them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/reminder/reminder_scheduler.h"
#include "support/scoped_time_zone.h"
#include "utils/date_util/clock.h"
#include "utils/date_util/date_time.h"

namespace moravin::test {

struct RecordingNotifier final : ReminderNotifier {
  void show(const ReminderNotification& n) override { shown.push_back(n); }
  std::vector<ReminderNotification> shown;
};

struct Advance {
  int d;
  std::optional<int> h;
  std::optional<int> m;
};

inline DateTime localAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return DateTime::local(y, mo, d, h, mi, s);
}

// "yyyy-MM-dd HH:mm:ss" of a local wall time.
inline std::string showLocal(LocalDateTime t) {
  using namespace std::chrono;
  const year_month_day ymd(floor<days>(t));
  const hh_mm_ss<seconds> tod(floor<seconds>(t - floor<days>(t)));
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02ld", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<long>(tod.hours().count()), static_cast<long>(tod.minutes().count()),
                static_cast<long>(tod.seconds().count()));
  return text;
}

class ReminderFixture : public ::testing::Test {
 protected:
  explicit ReminderFixture(const char* zone = "Asia/Shanghai") : zone_(zone), clock_(localAt(2026, 3, 10, 10)) {}

  // A reminder event starting on `start` ("yyyy-MM-dd") at h:m with a rule and advances.
  std::shared_ptr<EventTable> put(const std::string& id, const std::string& start, const nlohmann::json& rule,
                                  int h, int m, const std::vector<Advance>& advances,
                                  const std::string& content = "") {
    auto e = std::make_shared<EventTable>();
    e->ev_unique_id = id;
    e->ev_type = 2;
    e->ev_status = 1;
    e->ev_content = content.empty() ? id : content;
    e->ev_start_date = start + "T00:00:00.000+0800";
    e->set_ev_recurrence(nlohmann::json{{"RRULE", rule}}.dump());
    nlohmann::json list = nlohmann::json::array();
    for (const Advance& a : advances) {
      nlohmann::json item{{"d", a.d}};
      item["h"] = a.h ? nlohmann::json(*a.h) : nlohmann::json(nullptr);
      item["m"] = a.m ? nlohmann::json(*a.m) : nlohmann::json(nullptr);
      list.push_back(item);
    }
    e->set_ev_reminder(nlohmann::json{{"h", h}, {"m", m}, {"list", list}}.dump());
    events_[id] = e;
    return e;
  }

  void start() {
    ReminderScheduler::Deps deps;
    deps.findEvent = [this](std::string_view id) -> std::shared_ptr<const EventTable> {
      const auto found = events_.find(std::string(id));
      return found == events_.end() ? nullptr : found->second;
    };
    deps.loadHandled = [this] { return stored_; };
    deps.saveHandled = [this](std::int64_t v) { stored_ = v; };
    deps.loadRung = [this] { return storedRung_; };
    deps.saveRung = [this](const std::string& text) { storedRung_ = text; };
    deps.title = [] { return std::string("Moravin"); };
    deps.iconPath = "/icons/app_login_logo.png";
    deps.startTimer = startTimer_;
    notifier_ = std::make_shared<RecordingNotifier>();
    scheduler_ = std::make_unique<ReminderScheduler>(
        clock_, desktopNotifier_ ? desktopNotifier_ : std::shared_ptr<ReminderNotifier>(notifier_), std::move(deps));
  }
  // As the event service does at load: every reminder queued, the schedule emptied, dealt.
  void load() {
    for (const auto& [id, e] : events_) scheduler_->addReminder(id, false);
    scheduler_->cancelAllReminders();
    scheduler_->dealReminderQueue();
  }
  // The program closing: the service closes, the handled instant stays in the store.
  void restart() {
    scheduler_.reset();
    start();
    load();
  }

  // "id#slot moment" for every planned entry in ringing order.
  [[nodiscard]] std::vector<std::string> plan() const {
    std::vector<std::string> out;
    for (const auto& p : scheduler_->planned()) {
      out.push_back(p.uniqueId + "#" + std::to_string(p.slot) + " " + showLocal(p.moment));
    }
    return out;
  }
  // Ticks at a local time and answers the ids of the events shown by that tick.
  std::vector<std::string> tickAt(const DateTime& at) {
    clock_.set(at);
    const std::size_t before = notifier_->shown.size();
    scheduler_->tick();
    std::vector<std::string> out;
    for (std::size_t i = before; i < notifier_->shown.size(); ++i) out.push_back(notifier_->shown[i].body);
    return out;
  }

  ScopedTimeZone zone_;
  FixedClock clock_;
  std::map<std::string, std::shared_ptr<EventTable>> events_;
  std::optional<std::int64_t> stored_;
  std::optional<std::string> storedRung_;
  std::shared_ptr<RecordingNotifier> notifier_;
  // Set before start(): the scheduler sleeps on a main-loop timeout (onInit() starts it).
  bool startTimer_ = false;
  // Set before start(): the scheduler shows through it instead of the recorder.
  std::shared_ptr<ReminderNotifier> desktopNotifier_;
  std::unique_ptr<ReminderScheduler> scheduler_;
};

inline const nlohmann::json kOnce = {{"FREQ", "NONE"}};
inline const nlohmann::json kDaily = {{"FREQ", "DAILY"}};

}  // namespace moravin::test
