// The host side of the app method channel on this desktop: on "syncSysCalendar" it reads
// the desktop's calendar store on a worker and answers the application with
// "finishSyncSysCalendar" (the events in start order) or, when no store answered in
// time or it refused, "finishSyncSysCalendarNoGranted". A request that comes while a
// read runs is ignored. It listens on its own end of the channel. UI thread.
#pragma once

#include <memory>

#include <giomm/cancellable.h>

#include "framework/lifetime.h"
#include "framework/worker.h"
#include "utils/sys_calendar/sys_calendar_reader.h"

namespace embedder {
class Messenger;
class MethodChannel;
}  // namespace embedder

namespace moravin {

class SysCalendarHost final {
 public:
  // A read that has not ended by then is cancelled and answered as not granted.
  static constexpr unsigned kReadTimeoutMs = 30'000;
  // How long opening a calendar waits for its backend to report itself connected; past
  // that, what the store holds is read as it is (a network calendar's cached copy).
  static constexpr unsigned kConnectWaitSeconds = 1;

  // `messenger` outlives the host.
  explicit SysCalendarHost(embedder::Messenger& messenger, unsigned readTimeoutMs = kReadTimeoutMs);
  ~SysCalendarHost();
  SysCalendarHost(const SysCalendarHost&) = delete;
  SysCalendarHost& operator=(const SysCalendarHost&) = delete;

  // Starts a read; false (and nothing happens) while one runs.
  bool startRead();
  [[nodiscard]] bool reading() const { return reading_; }

  // The process-wide host, made by start-up.
  static void install(embedder::Messenger& messenger);
  static void uninstall();

 private:
  struct Request {
    Glib::RefPtr<Gio::Cancellable> cancellable;
  };
  void answer(const SysCalendarReader::Result& result);

  embedder::Messenger& messenger_;
  unsigned readTimeoutMs_;
  std::shared_ptr<embedder::MethodChannel> end_;
  Glib::RefPtr<Gio::Cancellable> cancellable_;
  bool reading_ = false;
  Lifetime lifetime_;
  Worker<Request, SysCalendarReader::Result> worker_;  // last: joined before the rest goes
};

}  // namespace moravin
