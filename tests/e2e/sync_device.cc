// One device of the two-device sync suite, without a window: the real calendar services
// over the record boxes of its documents folder, signed in with a cookie, and the real
// index query and sync engines against the cloud at MORAVIN_SERVICE_BASE_URL. The steps
// on the command line run in order; the store is flushed when the process ends.
//   sync_device <documents dir> <u_mid> <cookie> STEP...
// Steps (an edit marks the record as changed here, as an editor's save does):
//   day DATE TEXT       the text of the day "yyyy-MM-dd" (an empty text empties it)
//   event ID TEXT       a new or edited event of the 4 March 2024
//   note ID TEXT        a new or edited note
//   delete-event ID     delete-note ID
//   sync                one run of day items, events and notes; the process fails when
//                       any part fails
//   sync-saving DATE TEXT  a sync run during which a day card that held the day's older
//                       copy saves TEXT, after the day's download was taken in and before
//                       its page is written (the day must be new here); fails as sync
//                       does, and when the run gives no such moment
//   show                every record, one sorted line each, for comparing devices:
//                       "day ID TEXT", "event ID STATUS TEXT", "note ID STATUS TEXT"
// Lines of a text are shown joined by "|". Exit status: 0, 1 on a failed step, 2 on use.
#include <giomm/init.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/event.h"
#include "framework/registry.h"
#include "net/http/base_client.h"
#include "services/auth/account_net_binding.h"
#include "services/auth/auth_service.h"
#include "services/auth/secret_store.h"
#include "services/calendar/auth_calendar_account.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/calendar_note_service.h"
#include "services/calendar/record_stamp.h"
#include "services/calendar/stored_calendar_data_context.h"
#include "services/calendar/usermodel/hive_db.h"
#include "services/sync/sync_data_service.h"
#include "services/sync/sync_event_service.h"
#include "services/sync/sync_index_service.h"
#include "services/sync/sync_note_service.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/main_loop.h"
#include "utils/date_util/clock.h"

namespace moravin {
namespace {

std::string now() { return RecordStamp::utcText(Clock::system().now()); }

std::string oneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', '|');
  return text;
}

class Device {
 public:
  Device(const std::string& uMid, const std::string& cookie) {
    auth_ = &Registry::instance().put(std::make_unique<AuthService>(secrets_, bus_), true);
    AccountNetBinding::install();  // requests carry the signed-in account's cookie
    Account account;
    account.loginType = 1;
    account.uMid = uMid;
    account.cookie = cookie;
    auth_->setCurrentAccount(account);
    BaseClient::init();

    auto& who = AuthCalendarAccount::shared();
    auto& context = StoredCalendarDataContext::shared();
    items_ = std::make_unique<CalendarDataService>(*HiveDb::itemTable(), who, context, Clock::system());
    events_ = std::make_unique<CalendarEventService>(*HiveDb::eventTable(), who, context, Clock::system());
    notes_ = std::make_unique<CalendarNoteService>(*HiveDb::noteTable(), who, context, Clock::system());
    items_->initCalendarDataService();
    events_->initCalendarEventService();
    notes_->initCalendarNoteService();
    dataEngine_ = std::make_unique<SyncDataService>(*items_);
    eventEngine_ = std::make_unique<SyncEventService>(*events_);
    noteEngine_ = std::make_unique<SyncNoteService>(*notes_);
    index_ = &Registry::instance().put(std::make_unique<SyncIndexService>(), true);
    index_->setEngines(dataEngine_.get(), eventEngine_.get(), noteEngine_.get());
    for (SyncEngineBase* e : engines()) {
      e->signalComplete().connect([this, e](std::uint64_t) {
        ++ended_;
        if (!e->syncResult().succeeded()) {
          std::fprintf(stderr, "sync: part %d failed\n", static_cast<int>(e->kind()));
          failed_ = true;
        }
      });
    }
    index_->signalComplete().connect([this](ESyncType kinds, const SyncResult&, std::uint64_t) {
      for (const ESyncType kind : {ESyncType::data, ESyncType::event, ESyncType::note}) {
        if (holds(kinds, kind)) ++ended_;
      }
      std::fprintf(stderr, "sync: the index query failed\n");
      failed_ = true;
    });
  }

  ~Device() {
    index_->setEngines(nullptr, nullptr, nullptr);
    dataEngine_.reset();
    eventEngine_.reset();
    noteEngine_.reset();
    items_.reset();
    events_.reset();
    notes_.reset();
    BaseClient::shutdown();
    Registry::instance().clear();
  }

  bool sync() {
    ended_ = 0;
    failed_ = false;
    index_->queryIndex(ESyncType::dataEventNote, 1, ++runs_);
    if (!test::pumpUntil([this] { return ended_ >= 3; })) {
      std::fprintf(stderr, "sync: the run did not end\n");
      return false;
    }
    return !failed_;
  }

  bool syncSavingDay(const std::string& date, const std::string& text) {
    const auto held = std::make_shared<ItemTable>(*items_->getItemByDate(date));
    const std::string id = held->it_unique_id.value_or("");
    if (items_->getItemByUniqueIdUid(id, 0) != nullptr) {
      std::fprintf(stderr, "sync-saving: the day %s is not new here\n", id.c_str());
      return false;
    }
    ended_ = 0;
    failed_ = false;
    index_->queryIndex(ESyncType::dataEventNote, 1, ++runs_);
    const auto staged = [&] { return items_->getItemByUniqueIdUid(id, 0); };
    if (!test::pumpUntil([&] { return ended_ >= 3 || staged() != nullptr; })) {
      std::fprintf(stderr, "sync: the run did not end\n");
      return false;
    }
    if (ended_ >= 3 || staged() == nullptr ||
        HiveDb::itemTable()->get(CalendarDataService::ownedKey(*staged(), auth_->syncUMid().value_or(""))) != nullptr) {
      std::fprintf(stderr, "sync-saving: no moment between taking the day in and writing its page\n");
      return false;
    }
    // What a day card does with the copy it opened with.
    auto next = std::make_shared<ItemTable>(*held);
    next->it_content = text;
    next->it_cdate = now();
    next->it_mdate = now();
    next->it_mtime = true;
    next->u_id = 0;
    items_->updateAndSaveItem(next);
    if (!test::pumpUntil([this] { return ended_ >= 3; })) {
      std::fprintf(stderr, "sync: the run did not end\n");
      return false;
    }
    return !failed_;
  }

  void editDay(const std::string& date, const std::string& text) {
    auto item = items_->getItemByDate(date);
    item->it_content = text;
    if (!item->it_cdate) item->it_cdate = now();
    item->it_mdate = now();
    item->it_mtime = true;
    if (!item->u_id) item->u_id = 0;
    items_->updateAndSaveItem(item);
  }

  void editEvent(const std::string& id, const std::string& text) {
    auto event = events_->getEventByUniqueId(id);
    if (!event) {
      event = std::make_shared<EventTable>();
      event->ev_unique_id = id;
      event->ev_type = 1;
      event->ev_status = 1;
      event->ev_start_date = "2024-03-04T00:00:00.000+0000";
      event->set_ev_recurrence(R"({"RRULE":{"FREQ":"DAILY","COUNT":1}})");
      event->u_id = 0;
      event->u_mid = auth_->syncUMid();
      event->ev_cdate = now();
    }
    event->ev_content = text;
    event->ev_mdate = now();
    event->ev_mtime = true;
    events_->updateAndSaveEvent(event);
  }

  bool deleteEvent(const std::string& id) {
    auto event = events_->getEventByUniqueId(id);
    if (!event) return false;
    events_->deleteEvent(event);
    return true;
  }

  void editNote(const std::string& id, const std::string& text) {
    auto note = notes_->getNoteByUniqueId(id);
    if (!note) {
      note = std::make_shared<NoteTable>();
      note->nt_unique_id = id;
      note->nt_status = 1;
      note->nt_type = 1;
      note->u_id = 0;
      note->u_mid = auth_->syncUMid();
      note->nt_cdate = now();
    }
    note->nt_title = id;
    note->nt_content = text;
    note->nt_mdate = now();
    note->nt_mtime = true;
    notes_->updateAndSaveNote(note);
  }

  bool deleteNote(const std::string& id) {
    auto note = notes_->getNoteByUniqueId(id);
    if (!note) return false;
    notes_->deleteNote(note);
    return true;
  }

  void show() const {
    std::vector<std::string> lines;
    for (const auto& item : items_->getAllSubsItems()) {
      lines.push_back("day " + item->it_unique_id.value_or("") + " " + oneLine(item->it_content.value_or("")));
    }
    for (const auto& event : events_->getAllEvents(/*includeDeleted=*/true)) {
      lines.push_back("event " + event->ev_unique_id.value_or("") + " " + std::to_string(event->ev_status.value_or(0)) +
                      " " + oneLine(event->ev_content.value_or("")));
    }
    for (const auto& note : notes_->getAllNotes({.includeDeleted = true})) {
      lines.push_back("note " + note->nt_unique_id.value_or("") + " " + std::to_string(note->nt_status.value_or(0)) +
                      " " + oneLine(note->nt_content.value_or("")));
    }
    std::sort(lines.begin(), lines.end());
    for (const auto& line : lines) std::printf("%s\n", line.c_str());
  }

 private:
  [[nodiscard]] std::vector<SyncEngineBase*> engines() const {
    return {dataEngine_.get(), eventEngine_.get(), noteEngine_.get()};
  }

  SecretStore secrets_;
  Event bus_;
  AuthService* auth_ = nullptr;
  std::unique_ptr<CalendarDataService> items_;
  std::unique_ptr<CalendarEventService> events_;
  std::unique_ptr<CalendarNoteService> notes_;
  std::unique_ptr<SyncDataService> dataEngine_;
  std::unique_ptr<SyncEventService> eventEngine_;
  std::unique_ptr<SyncNoteService> noteEngine_;
  SyncIndexService* index_ = nullptr;
  std::uint64_t runs_ = 0;
  int ended_ = 0;
  bool failed_ = false;
};

// Runs the steps; false on the first that fails.
bool runSteps(Device& device, const std::vector<std::string>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string& step = steps[i];
    const auto arg = [&](std::size_t n) -> const std::string* { return i + n < steps.size() ? &steps[i + n] : nullptr; };
    if (step == "sync") {
      if (!device.sync()) return false;
    } else if (step == "show") {
      device.show();
    } else if (step == "sync-saving" && arg(2) != nullptr) {
      if (!device.syncSavingDay(*arg(1), *arg(2))) return false;
      i += 2;
    } else if ((step == "day" || step == "event" || step == "note") && arg(2) != nullptr) {
      if (step == "day") device.editDay(*arg(1), *arg(2));
      if (step == "event") device.editEvent(*arg(1), *arg(2));
      if (step == "note") device.editNote(*arg(1), *arg(2));
      i += 2;
    } else if ((step == "delete-event" || step == "delete-note") && arg(1) != nullptr) {
      const bool found = step == "delete-event" ? device.deleteEvent(*arg(1)) : device.deleteNote(*arg(1));
      if (!found) {
        std::fprintf(stderr, "%s: no record %s\n", step.c_str(), arg(1)->c_str());
        return false;
      }
      i += 1;
    } else {
      std::fprintf(stderr, "unknown or incomplete step: %s\n", step.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace
}  // namespace moravin

int main(int argc, char** argv) {
  using namespace moravin;
  if (argc < 4) {
    std::fprintf(stderr, "usage: sync_device <documents dir> <u_mid> <cookie> STEP...\n");
    return 2;
  }
  // No keyring: the cookie stays in memory for the run.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/moravin-no-bus", 1);
  Gio::init();
  const std::filesystem::path documents = argv[1];
  std::string error;
  if (!SharedPref::initAt(documents, error)) {
    std::fprintf(stderr, "store: %s\n", error.c_str());
    return 1;
  }
  if (!HiveDb::open((documents / "Moravin").string()).isOk()) {
    std::fprintf(stderr, "record boxes: cannot open\n");
    return 1;
  }
  bool ok = false;
  {
    Device device(argv[2], argv[3]);
    ok = runSteps(device, std::vector<std::string>(argv + 4, argv + argc));
  }
  HiveDb::close();
  ok = SharedPref::flush() && ok;
  return ok ? 0 : 1;
}
