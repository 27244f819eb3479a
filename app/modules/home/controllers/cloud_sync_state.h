// What the cloud-sync button shows and does: whether a sync runs, whether the network and
// the notification socket are up, which image that gives, the banner after a sync that
// asked for one (or met a service older than the program), and the sync of the kinds with
// unsent changes when the network comes back. It reaches the sync core, the socket and the
// data services only through Port, so tests give it fakes. Owned by the button. UI thread;
// no GTK here.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <sigc++/signal.h>

namespace moravin {

class CloudSyncState final {
 public:
  // The kinds a sync covers, as the sync core numbers them.
  static constexpr int kData = 1;
  static constexpr int kEvent = 2;
  static constexpr int kNote = 4;
  static constexpr int kDataEventNote = kData | kEvent | kNote;

  // The end of a sync as the button reads it.
  struct Result {
    bool showTip = false;
    std::optional<int> lastDownloadCount;
    std::optional<int> lastUploadCount;
    bool success = true;  // the error is "success"
    // Failed because the listener at the service's address is not the user's own, so
    // nothing was sent: the banner says that instead of a network or server error.
    bool refused = false;
    // Failed because the service is older than the program (it cannot confirm an earlier
    // upload, which waits here): the banner says so.
    bool outdated = false;
  };

  struct Port {
    std::function<void(int kinds, bool showTip)> needSync;
    std::function<bool()> wsConnected;  // the notification socket's status is connected
    std::function<bool()> online;       // the network is reachable
    std::function<bool()> signedIn;     // an account with a cookie is signed in
    // Unsent local changes: day items, events, notes.
    std::function<bool()> unsyncedData;
    std::function<bool()> unsyncedEvents;
    std::function<bool()> unsyncedNotes;
    // A one-line banner at the top of the window: success or failure, with its text.
    std::function<void(bool success, const std::string& text)> banner;
    // The translated text of a key (templates filled by the caller).
    std::function<std::string(const std::string& key)> translate;
  };

  explicit CloudSyncState(Port port);

  [[nodiscard]] bool isSyncing() const { return isSyncing_; }
  [[nodiscard]] bool wsConnected() const { return wsConnected_; }
  [[nodiscard]] bool online() const { return online_; }

  // The pressable image: "iconvCloud", "iconvCloudq" or "iconvCloudBorder".
  [[nodiscard]] std::string image() const;
  // Pressable unless a sync runs.
  [[nodiscard]] bool enabled() const { return !isSyncing_; }

  void onSyncStart();
  void onSyncComplete(const Result& result);
  // The socket connected (true) or closed (false).
  void onWsConnect(bool connected);
  // The network changed: back online and signed in, the kinds with unsent changes are
  // synced.
  void onConnectivity(bool online);

  // The banner of a finished sync that asked for one, none without a tip; but a sync that
  // met a service older than the program says so by itself too, once until a sync ends
  // otherwise: its change waits here, and a run the program made alone must not leave
  // that unsaid until the next press or save.
  [[nodiscard]] std::optional<std::pair<bool, std::string>> bannerOf(const Result& result) const;

  // Emitted whenever the image, the spinner or the enabled state may have changed.
  [[nodiscard]] sigc::signal<void()>& signalChanged() { return changed_; }

 private:
  Port port_;
  bool isSyncing_ = false;
  bool wsConnected_ = false;
  bool online_ = false;
  bool outdatedTold_ = false;  // the last sync that ended met an older service, and it was said
  sigc::signal<void()> changed_;
};

}  // namespace moravin
