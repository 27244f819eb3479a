#include "services/channel/channel_util.h"

#include <glib.h>

#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "embedder/method_channel.h"
#include "framework/lifetime.h"
#include "framework/ui/navigator.h"
#include "framework/worker.h"
#include "init/app_identity.h"
#include "res/language/language_service.h"
#include "services/auth/account.h"
#include "services/auth/auth_service.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/calendar_service.h"
#include "services/calendar/sys_calendar_helper.h"
#include "services/calendar/usermodel/event_table.h"
#include "services/calendar/usermodel/hive_db.h"
#include "services/calendar/usermodel/item_table.h"
#include "services/calendar/usermodel/json_fields.h"
#include "services/sync/sync_service.h"
#include "utils/logger.h"
#include "utils/string_util.h"
#include "utils/toast_util.h"

namespace moravin {

namespace {

// Log lines name methods and counts only: the hand-over carries the session cookie and
// the calendar records are private.
constexpr const char* kTopic = "channel";

using Json = nlohmann::ordered_json;
using embedder::MethodCall;
using embedder::MethodResponse;
using embedder::Value;

struct Decoded {
  std::optional<Json> map;
  std::string error;
};

Decoded decode(const std::string& text) {
  Decoded d;
  d.map = ChannelUtil::parseData(text, &d.error);
  return d;
}

// One call's entries, handled strictly one after the other.
struct Walk {
  std::vector<std::pair<std::string, Value>> entries;
  std::size_t next = 0;
  bool stopped = false;
  // Takes one decoded entry (an undecodable one has no map); false ends the walk.
  std::function<bool(const std::string& key, const Decoded&)> each;
  // After the last entry, or when `each` ended the walk (completed false).
  std::function<void(bool completed)> done;
  // After each stretch's one write per box (may be empty): whether what the stretch
  // saved reached the disk.
  std::function<void(bool written)> stretchWritten;
};

struct State {
  std::shared_ptr<embedder::MethodChannel> channel;
  embedder::Messenger* messenger = nullptr;
  ChannelUtil::Hooks hooks;
  Worker<std::string, Decoded> worker{[](std::string text) { return decode(text); }};
  // The front walk runs; later calls wait for it, so entries never interleave.
  std::deque<std::shared_ptr<Walk>> walks;
  bool busy = false;  // a walk runs or waits for the worker
  std::size_t backgroundDecodes = 0;
  std::size_t walksFinished = 0;
  Lifetime lifetime;  // last: cancels the timers and worker results first
};

std::unique_ptr<State>& state() {
  static std::unique_ptr<State> s;
  return s;
}

// Runs the queued walks while `busy`; a long value pauses it until the worker answers,
// and a stretch that used up its slice of time pauses it until an idle turn, after the
// input and frames that waited meanwhile.
void runWalks(State& s) {
  const gint64 sliceEnd = g_get_monotonic_time() + static_cast<gint64>(s.hooks.walkSliceMs.value_or(ChannelUtil::kWalkSliceMs)) * 1000;
  bool progressed = false;  // every stretch takes at least one entry
  while (!s.walks.empty()) {
    Walk& walk = *s.walks.front();
    // What this stretch saves reaches the boxes in one write per box when it ends (also
    // when it pauses for the worker), before anyone is told.
    std::optional<RecordBox<ItemTable>::Batch> itemWrites;
    std::optional<RecordBox<EventTable>::Batch> eventWrites;
    if (auto* items = CalendarDataService::maybe()) itemWrites.emplace(items->writeBatch());
    if (auto* events = CalendarEventService::maybe()) eventWrites.emplace(events->writeBatch());
    auto endStretch = [&] {
      bool written = true;
      for (const HiveStatus& status : {eventWrites ? eventWrites->commit() : HiveStatus::success(),
                                       itemWrites ? itemWrites->commit() : HiveStatus::success()}) {
        if (status.isOk()) continue;
        Logger::error(kTopic, "records of a call not written: {}", status.message());
        written = false;
      }
      if (walk.stretchWritten) walk.stretchWritten(written);
    };
    while (!walk.stopped && walk.next < walk.entries.size()) {
      if (progressed && g_get_monotonic_time() >= sliceEnd) {
        // The stretch's writes reach the boxes as it ends, here as at the walk's end.
        endStretch();
        s.lifetime.idle([] { runWalks(*state()); });
        return;
      }
      const auto& [key, value] = walk.entries[walk.next++];
      progressed = true;
      if (value.isString() && value.asString().size() > ChannelUtil::kWorkerDecodeChars) {
        ++s.backgroundDecodes;
        s.worker.run(value.asString(), s.lifetime.wrap<Decoded>([key = key](Decoded decoded) {
          State& st = *state();
          Walk& w = *st.walks.front();
          if (!w.each(key, decoded)) w.stopped = true;
          runWalks(st);
        }));
        endStretch();
        return;  // resumed by the worker's result
      }
      const Decoded decoded = value.isString() ? decode(value.asString()) : Decoded{std::nullopt, "not a text"};
      if (!walk.each(key, decoded)) walk.stopped = true;
    }
    endStretch();
    const std::shared_ptr<Walk> finished = s.walks.front();
    s.walks.pop_front();
    finished->done(!finished->stopped);
    ++s.walksFinished;
  }
  s.busy = false;
}

void enqueue(std::shared_ptr<Walk> walk) {
  State& s = *state();
  s.walks.push_back(std::move(walk));
  if (s.busy) return;
  s.busy = true;
  runWalks(s);
}

std::vector<std::pair<std::string, Value>> entriesOf(const Value& args) {
  std::vector<std::pair<std::string, Value>> entries;
  if (args.type() != Value::Type::map) return entries;
  for (const auto& [key, value] : args.asMap()) entries.emplace_back(key, value);
  return entries;
}

bool readItemInt(const Json& map, const char* key, std::optional<std::int64_t>& out, std::string* error) {
  if (!JsonFields::readInt(map, key, out)) {
    *error = std::string("day item: \"") + key + "\" is not an integer";
    return false;
  }
  if (!out) out = 0;
  return true;
}

bool readItemText(const Json& map, const char* key, std::optional<std::string>& out, std::string* error) {
  if (!JsonFields::readText(map, key, out)) {
    *error = std::string("day item: \"") + key + "\" is not a text";
    return false;
  }
  if (!out) out = "";
  return true;
}

// A day item of the hand-over: typed keys, missing ones empty or 0.
std::shared_ptr<ItemTable> itemOf(const Json& map, std::string* error) {
  auto item = std::make_shared<ItemTable>();
  const bool ok = readItemInt(map, "it_id", item->it_id, error) && readItemInt(map, "u_id", item->u_id, error) &&
                  readItemInt(map, "pj_id", item->pj_id, error) &&
                  readItemText(map, "u_mid", item->u_mid, error) &&
                  readItemText(map, "it_unique_id", item->it_unique_id, error) &&
                  readItemText(map, "it_bgcolor", item->it_bgcolor, error) &&
                  readItemText(map, "it_appinfo", item->it_appinfo, error) &&
                  readItemText(map, "it_cdate", item->it_cdate, error) &&
                  readItemText(map, "it_mdate", item->it_mdate, error) &&
                  readItemInt(map, "it_stime", item->it_stime, error) &&
                  readItemText(map, "it_history", item->it_history, error);
  if (!ok) return nullptr;
  std::string content;
  if (const Json* value = JsonFields::find(map, "it_content"); value && !value->is_null()) {
    content = value->is_string() ? value->get<std::string>() : JsonFields::dump(*value);
  }
  StringUtil::replaceAll(content, "\r\n", "\n");
  item->it_content = std::move(content);
  if (const Json* flag = JsonFields::find(map, "it_mtime")) {
    if (flag->is_boolean()) {
      item->it_mtime = flag->get<bool>();
    } else if (const std::optional<std::int64_t> n = JsonFields::asInt(*flag)) {
      item->it_mtime = *n == 1;
    }
  }
  return item;
}

// Stores one handed-over object by its key's beginning; false (with `error`) when it
// cannot be read.
bool transformEntry(const std::string& key, const Json& map, std::string* error) {
  if (key.starts_with("zqcal_")) {
    const std::shared_ptr<ItemTable> item = itemOf(map, error);
    if (!item) return false;
    CalendarDataService::to().transformItem(item);
  } else if (key.starts_with("event")) {
    const std::shared_ptr<EventTable> event = EventTable::fromLocalJson(map);
    if (!event) {
      *error = "unreadable event";
      return false;
    }
    const std::string id = event->ev_unique_id.value_or("");
    if (id.empty()) return true;
    if (RecordBox<EventTable>* box = HiveDb::eventTable()) {
      const HiveStatus status = box->put(id, event);
      if (!status.isOk()) {
        *error = "event box: " + status.message();
        return false;
      }
    }
  } else if (key.starts_with("account")) {
    AuthService::to().setCurrentAccount(Account::fromLocalJson(map));
  } else if (key.starts_with("settings")) {
    return CalendarConfigService::to().parseFromNativeJson(map, error);
  }
  return true;
}

void doTransform(MethodCall& call) {
  embedder::MethodResponder responder = call.defer();
  auto walk = std::make_shared<Walk>();
  walk->entries = entriesOf(call.args());
  Logger::info(kTopic, "doTransform: {} entries", walk->entries.size());
  auto failure = std::make_shared<std::string>();
  walk->each = [walk = walk.get(), failure](const std::string& key, const Decoded& decoded) {
    std::string error = decoded.error;
    if (decoded.map && transformEntry(key, *decoded.map, &error)) return true;
    *failure = "entry " + std::to_string(walk->next) + ": " + error;
    return false;
  };
  walk->done = [responder, failure](bool completed) {
    if (completed) {
      responder.respond(MethodResponse::success(true));
      return;
    }
    Logger::warning(kTopic, "doTransform stopped at {}", *failure);
    responder.respond(MethodResponse::error("doTransform", *failure));
  };
  enqueue(std::move(walk));
}

void finishTransform(MethodCall& call) {
  call.respond(MethodResponse::success());
  Logger::info(kTopic, "finishTransform");
  state()->lifetime.timeout(ChannelUtil::kFinishTransformDelayMs, [] {
    const ChannelUtil::Hooks& hooks = state()->hooks;
    hooks.reloadUserData();
    AuthService* auth = AuthService::maybe();
    if (auth && auth->isSignedIn()) {
      hooks.updateUserInfo();
      hooks.replaceRoute("/");
    } else {
      hooks.replaceRoute("/login");
    }
  });
}

enum class Form { numeric, identifier };

struct ImportTally {
  std::size_t received = 0;
  std::size_t failed = 0;
  std::size_t stored = 0;     // saved now or stored as it is already; not the skipped ones
  std::size_t unwritten = 0;  // saved in the running stretch, not yet on the disk
  bool changed = false;
};

// Imports one decoded record into the tally; false when it cannot be read or imported.
bool importRecord(Form form, const Decoded& decoded, ImportTally& tally, std::string& error) {
  if (!decoded.map) {
    error = decoded.error;
    return false;
  }
  const SysCalendarHelper::Target target = SysCalendarHelper::Target::registered();
  std::optional<SysCalendarHelper::Imported> result;
  if (form == Form::numeric) {
    const std::optional<SysEvent> event = SysEvent::fromJson(*decoded.map, &error);
    if (!event) return false;
    result = SysCalendarHelper::isNoRepeat(event->rRule) ? SysCalendarHelper::insertNoRepeatEvent(*event, target, &error)
                                                         : SysCalendarHelper::saveSysCalendar(*event, target, &error);
  } else {
    const std::optional<SysEventIOS> event = SysEventIOS::fromJson(*decoded.map, &error);
    if (!event) return false;
    result = SysCalendarHelper::isNoRepeat(event->recurrence)
                 ? SysCalendarHelper::insertNoRepeatEventIOS(*event, target, &error)
                 : SysCalendarHelper::saveSysCalendarIOS(*event, target, &error);
  }
  if (!result) return false;
  if (*result == SysCalendarHelper::Imported::saved) {
    tally.changed = true;
    ++tally.unwritten;
  }
  if (*result != SysCalendarHelper::Imported::skipped) ++tally.stored;
  return true;
}

void reportImport(Form form, const ImportTally& tally) {
  if (tally.changed) CalendarEventService::to().update();
  // Only what was stored counts: an event left out (no title) is no import.
  const std::size_t imported = tally.stored;
  SyncService& sync = SyncService::to();
  if (form == Form::identifier) sync.needSync(ESyncType::dataEvent, false);
  if (tally.received == 0) return;
  if (imported > 0) sync.needSync(ESyncType::dataEvent, false);
  if (tally.failed == 0) {
    ToastUtil::success(LanguageService::tr("syncSysCalendarSucceed", static_cast<long long>(imported)));
  } else {
    ToastUtil::waring(LanguageService::tr("syncSysCalendarFailed", static_cast<long long>(imported),
                                          static_cast<long long>(tally.failed)));
  }
}

void finishSync(MethodCall& call, Form form) {
  call.respond(MethodResponse::success());
  auto entries = entriesOf(call.args());
  Logger::info(kTopic, "{}: {} entries", call.name(), entries.size());
  state()->lifetime.timeout(ChannelUtil::kFinishSyncDelayMs, [form, entries = std::move(entries)]() mutable {
    auto walk = std::make_shared<Walk>();
    auto tally = std::make_shared<ImportTally>();
    tally->received = entries.size();
    walk->entries = std::move(entries);
    walk->each = [form, tally, walk = walk.get()](const std::string&, const Decoded& decoded) {
      std::string error;
      if (!importRecord(form, decoded, *tally, error)) {
        // One bad record does not cost the others: it is counted and the batch goes on.
        ++tally->failed;
        Logger::warning(kTopic, "system event {} of {} not imported: {}", walk->next, walk->entries.size(), error);
      }
      return true;
    };
    // What a stretch saved but could not write is no import: counted as failed instead.
    walk->stretchWritten = [tally](bool written) {
      if (!written) {
        tally->failed += tally->unwritten;
        tally->stored -= tally->unwritten;
      }
      tally->unwritten = 0;
    };
    walk->done = [form, tally](bool) { reportImport(form, *tally); };
    enqueue(std::move(walk));
  });
}

void finishSyncNoGranted(MethodCall& call) {
  call.respond(MethodResponse::success());
  Logger::info(kTopic, "finishSyncSysCalendarNoGranted: {} entries", entriesOf(call.args()).size());
  state()->lifetime.timeout(ChannelUtil::kFinishSyncDelayMs, [] {
    ToastUtil::waring(LanguageService::tr("syncSysCalendarNoGranted"), ChannelUtil::kNoGrantedToastMs);
  });
}

void handle(MethodCall& call) {
  const std::string& method = call.name();
  if (method == "doTransform") {
    doTransform(call);
  } else if (method == "finishTransform") {
    finishTransform(call);
  } else if (method == "finishSyncSysCalendar") {
    finishSync(call, Form::numeric);
  } else if (method == "finishSyncSysCalendarIOS") {
    finishSync(call, Form::identifier);
  } else if (method == "finishSyncSysCalendarNoGranted") {
    finishSyncNoGranted(call);
  } else {
    call.respond(MethodResponse::notImplemented());
  }
}

}  // namespace

void ChannelUtil::initChannelUtil(embedder::Messenger& messenger, Hooks hooks) {
  uninitChannelUtil();
  if (!hooks.reloadUserData) hooks.reloadUserData = [] { CalendarService::to().initUserData(/*force=*/true); };
  if (!hooks.updateUserInfo) hooks.updateUserInfo = [] { AuthService::to().updateUserInfo(); };
  if (!hooks.replaceRoute) {
    hooks.replaceRoute = [](const std::string& route) {
      if (Navigator* nav = Navigator::root()) nav->replace(route);
    };
  }
  auto s = std::make_unique<State>();
  s->messenger = &messenger;
  s->hooks = std::move(hooks);
  s->channel = embedder::MethodChannel::create(messenger, appMethodChannel());
  s->channel->setHandler(handle);
  state() = std::move(s);
}

void ChannelUtil::uninitChannelUtil() {
  std::unique_ptr<State>& s = state();
  if (!s) return;
  s->channel->setHandler(nullptr);
  s.reset();
}

void ChannelUtil::syncSysCalendar(std::function<void(int)> done) {
  State* s = state().get();
  if (s && s->messenger->hasHandler(appMethodHostChannel())) {
    Logger::info(kTopic, "syncSysCalendar");
    s->messenger->send(appMethodHostChannel(), "syncSysCalendar", {}, [](const MethodResponse&) {});
  } else {
    Logger::warning(kTopic, "syncSysCalendar: no host reads the desktop's calendar");
  }
  if (done) done(0);
}

void ChannelUtil::checkNotificationPermission(std::function<void(bool)> done) {
  if (done) done(false);
}

void ChannelUtil::getChannel(std::function<void(std::string)> done) {
  if (done) done(kChannel);
}

std::optional<Json> ChannelUtil::parseData(const std::string& text, std::string* error) {
  std::optional<Json> value = JsonFields::parse(text);
  if (!value || !value->is_object()) {
    if (error) *error = value ? "not a JSON object" : "not JSON";
    return std::nullopt;
  }
  return value;
}

std::size_t ChannelUtil::backgroundDecodes() {
  const std::unique_ptr<State>& s = state();
  return s ? s->backgroundDecodes : 0;
}

std::size_t ChannelUtil::walksFinished() {
  const std::unique_ptr<State>& s = state();
  return s ? s->walksFinished : 0;
}

}  // namespace moravin
