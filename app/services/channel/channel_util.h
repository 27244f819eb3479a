// The application's method channel to a native host. A host hands over data it keeps
// (day items, events, the account, settings) and delivers the desktop calendar's events
// for import; the application asks the host for an import and for its notification
// permission, and knows its distribution channel. The channel lives in this process only:
// it has no bus name and no socket, so no other program can hand anything over. Installed
// once at start-up; UI thread.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace embedder {
class Messenger;
}

namespace moravin {

class ChannelUtil final {
 public:
  ChannelUtil() = delete;

  // The distribution channel of this build.
  static constexpr const char* kChannel = "linux";
  // Longer values are decoded on a background worker.
  static constexpr std::size_t kWorkerDecodeChars = 10'240;
  static constexpr unsigned kFinishTransformDelayMs = 300;
  static constexpr unsigned kFinishSyncDelayMs = 200;
  static constexpr unsigned kNoGrantedToastMs = 5000;
  // How long one stretch of a hand-over or an import may hold the main loop before the
  // rest waits for a later turn (input and frames go first): ten thousand imported
  // events in one walk froze the window for over a second.
  static constexpr unsigned kWalkSliceMs = 20;

  // What the handler reaches beyond the data services; unset members get the running
  // application's (the calendar service, the account service, the root navigator).
  struct Hooks {
    std::function<void()> reloadUserData;             // reload day items, events, notes
    std::function<void()> updateUserInfo;             // refresh the signed-in account
    std::function<void(const std::string&)> replaceRoute;
    // The longest stretch of a walk, milliseconds (none: kWalkSliceMs); 0 takes one
    // entry per main-loop turn.
    std::optional<unsigned> walkSliceMs;
  };

  // Installs the handler on the channel of `messenger`. Called once by start-up, before
  // the HTTP client; a second call replaces the first.
  static void initChannelUtil(embedder::Messenger& messenger, Hooks hooks = {});
  // Removes the handler and cancels pending work (end of a run, tests).
  static void uninitChannelUtil();

  // Asks the host to read the desktop's calendar; it answers later with one of the
  // "finishSyncSysCalendar" methods. Completes at once with 0.
  static void syncSysCalendar(std::function<void(int)> done = nullptr);
  // This desktop has no notification permission to ask for: completes with false.
  static void checkNotificationPermission(std::function<void(bool)> done);
  // Completes with kChannel.
  static void getChannel(std::function<void(std::string)> done);

  // Decodes one handed-over value: JSON text holding an object. nullopt (with `error`)
  // for anything else.
  [[nodiscard]] static std::optional<nlohmann::ordered_json> parseData(const std::string& text,
                                                                       std::string* error = nullptr);

  // Values decoded on the background worker so far in this run.
  [[nodiscard]] static std::size_t backgroundDecodes();
  // Batches (a transform's or an import's entries) walked to their end so far in this
  // run, their result reported.
  [[nodiscard]] static std::size_t walksFinished();
};

}  // namespace moravin
