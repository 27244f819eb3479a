/*
 * Carries a calendar read from the channel to a worker and back. The channel handler calls
 * startRead, which hands the worker a cancellable; the result comes back to answer, which sends
 * the events or the refusal as a message of its own. The flag reading_ is set from the start of a
 * read until its answer, so only one runs at a time.
 */
#include "utils/sys_calendar/sys_calendar_host.h"

#include <cstdio>
#include <string>

#include "embedder/method_channel.h"
#include "init/app_identity.h"
#include "utils/log_topic.h"
#include "utils/logger.h"

namespace moravin {

namespace {


std::unique_ptr<SysCalendarHost>& installed() {
  static std::unique_ptr<SysCalendarHost> host;
  return host;
}

}  // namespace

SysCalendarHost::SysCalendarHost(embedder::Messenger& messenger, unsigned readTimeoutMs)
    : messenger_(messenger),
      readTimeoutMs_(readTimeoutMs),
      worker_([](Request request) {
        return SysCalendarReader::read(request.cancellable, kConnectWaitSeconds);
      }) {
  end_ = embedder::MethodChannel::create(messenger, appMethodHostChannel());
  end_->setHandler([this](embedder::MethodCall& call) {
    if (call.name() != "syncSysCalendar") {
      call.respond(embedder::MethodResponse::notImplemented());
      return;
    }
    // The reply says only that the call arrived; it is the same when a running read makes
    // startRead ignore it.
    startRead();
    call.respond(embedder::MethodResponse::success(0));
  });
}

SysCalendarHost::~SysCalendarHost() {
  // The handler captures this, so it is detached before the members go.
  end_->setHandler(nullptr);
  // A read in progress ends early; its result is dropped with the worker.
  if (cancellable_) cancellable_->cancel();
}

bool SysCalendarHost::startRead() {
  if (reading_) {
    Logger::info(log_topic::kSysCalendar, "a read runs already: request ignored");
    return false;
  }
  reading_ = true;
  // Each read needs a new one, because a cancelled object stays cancelled.
  cancellable_ = Gio::Cancellable::create();
  Logger::info(log_topic::kSysCalendar, "reading the desktop's calendars");
  // The timeout only cancels; the worker then returns early and answer reports the outcome.
  lifetime_.timeout(readTimeoutMs_, [cancellable = cancellable_] { cancellable->cancel(); });
  worker_.run(Request{cancellable_}, lifetime_.wrap<SysCalendarReader::Result>(
                                         [this](SysCalendarReader::Result result) { answer(result); }));
  return true;
}

void SysCalendarHost::answer(const SysCalendarReader::Result& result) {
  reading_ = false;
  cancellable_.reset();
  lifetime_.clear();
  if (!result.granted) {
    Logger::warning(log_topic::kSysCalendar, "the calendar store was not reached: {}", result.error);
    messenger_.send(appMethodChannel(), "finishSyncSysCalendarNoGranted", embedder::Value::Map{},
                    [](const embedder::MethodResponse&) {});
    return;
  }
  Logger::info(log_topic::kSysCalendar, "{} events from {} calendars", result.events.size(), result.calendars);
  // Keys that sort in start order: the channel's map is ordered by key.
  embedder::Value::Map events;
  char key[24];
  std::size_t index = 0;
  for (const SysCalendarReader::Event& event : result.events) {
    // Zero padding makes text order match number order: 00000002 sorts before 00000010, while 10
    // would sort before 2.
    std::snprintf(key, sizeof key, "%08zu", index++);
    // The replace handler substitutes invalid UTF-8 in a title, where the default would throw.
    events.emplace(key, event.record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  messenger_.send(appMethodChannel(), "finishSyncSysCalendar", std::move(events),
                  [](const embedder::MethodResponse&) {});
}

void SysCalendarHost::install(embedder::Messenger& messenger) {
  installed() = std::make_unique<SysCalendarHost>(messenger);
}

void SysCalendarHost::uninstall() { installed().reset(); }

}  // namespace moravin
