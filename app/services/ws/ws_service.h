// The one WebSocket of the application. Signed in, it is the notification socket: the
// service pushes changed timestamps, "relogin" and group notices, which become WsEvent
// messages on the bus (the service does not act on them itself). Before sign-in the
// same slot serves the browser sign-in relay. One slot, owned by the newest open: a
// close detaches its socket at once (state closed) and lets it finish in the
// background, and nothing that socket delivers afterwards counts. A dropped
// notification socket is reopened after 3 s, 11 times in a row, then every 10 s; such a
// series of failed tries is logged by its first failure and its end only (the tries
// between show in the debug output). An upgrade the
// service refuses as unauthorised (401) means the session has ended elsewhere (a password
// changed or reset on another device, this device signed off from another one, a month
// unused): that is the sign-out an invalid sign-in is (BaseClient::tokenInvalid), and
// nothing reconnects. Permanent
// service registered after ConnectService, whose online flag it follows; the public
// operations are virtual so tests of other parts can register a fake under this type.
// UI thread only.
#pragma once

#include <sigc++/connection.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/controller.h"
#include "framework/registry.h"
#include "services/sync/sync_account_state.h"
#include "services/ws/ws_connect_status.h"
#include "services/ws/ws_event.h"
#include "services/ws/ws_message.h"

namespace moravin {

class Event;
class WsClient;
struct Account;

class WsService : public Controller, public Registered<WsService> {
 public:
  static constexpr unsigned kConnectTimeoutSeconds = 15;
  static constexpr unsigned kReconnectDelayMs = 3000;
  // Quick reconnections in a row after a drop; a successful connection resets the count.
  static constexpr int kMaxReconnects = 11;
  // After the quick ones, the wait between tries until the socket connects. Its
  // connection is how a device hears that the service is back after an outage (changes
  // waiting to go up leave then, and pushes are heard again), so this bounds how late
  // they come once it is.
  static constexpr unsigned kSlowReconnectDelayMs = 10'000;

  struct Options {
    unsigned connectTimeoutSeconds = kConnectTimeoutSeconds;
    unsigned reconnectDelayMs = kReconnectDelayMs;
    unsigned slowReconnectDelayMs = kSlowReconnectDelayMs;
  };

  // `bus` outlives the service.
  explicit WsService(Event& bus);
  WsService(Event& bus, Options options);
  ~WsService() override;

  // Opens the notification socket when signed in with a sync cookie, online, with a
  // notification host of the service, and neither connected nor connecting.
  virtual void openWs();
  // Closes the socket; no reconnection follows. `closed` runs once the close finished.
  virtual void closeWs(std::function<void()> closed = nullptr);
  // Opens the sign-in relay for the client key `cid` (replacing a connected socket or a
  // relay still connecting). It never reconnects.
  virtual void openLoginWs(const std::string& cid);
  // Sends a text frame while connected; otherwise drops it.
  virtual void sendMessage(const std::string& text);
  // True while a socket is held and reports itself open.
  [[nodiscard]] virtual bool isWsConnected() const;

  [[nodiscard]] WsConnectStatus connectStatus() const { return status_; }
  // Quick reconnections used since the last connection (at most kMaxReconnects).
  [[nodiscard]] int reconnectCount() const { return reconnects_; }
  // True while a timed reconnection waits.
  [[nodiscard]] bool reconnectPending() const { return reconnectTimer_.connected(); }
  // The client key of the relay holding the slot; empty otherwise.
  [[nodiscard]] const std::string& loginCid() const { return relayCid_; }

  // The socket address of a notification host ("https://host" -> "wss://host:443/ws";
  // "http://" only under a loopback test base -> "ws://"); nothing for a host that is
  // not the service's (`why` says so).
  [[nodiscard]] static std::optional<std::string> socketBase(std::string_view notificationHost,
                                                             std::string* why = nullptr);
  // The notification socket's full address for the account; nothing as above.
  [[nodiscard]] static std::optional<std::string> notificationUrl(const Account& account, std::string* why = nullptr);

  // The events a message fires, in order: its type's own event, else its five
  // timestamps; then those of "ext", depth first. Stops at the first timestamp that is
  // not a decimal integer (`error` set; the events before it stand). Login and
  // loginready are left out unless `relayCid` is given, and carry it.
  [[nodiscard]] static std::vector<WsEvent> procData(const WsMessage& message, const std::string* relayCid,
                                                     std::string* error);

 protected:
  void onInit() override;
  void onClose() override;

 private:
  enum class Kind { notification, relay };

  void setConnectStatus(WsConnectStatus status);
  void onConnected();
  void onWsMessage(std::uint64_t serial, const std::string& text);
  void onWsDone(std::uint64_t serial);
  void onWsError(std::uint64_t serial, const std::string& error);
  void onConnectFailed(std::uint64_t serial, const std::string& error, unsigned status);
  void onOnlineChanged(bool online);
  void startSocket(Kind kind, const std::string& url, const std::vector<std::pair<std::string, std::string>>& headers,
                   const std::string& cid);
  // Detaches the held socket (state closed) and calls `closed` once it has closed.
  void detachSocket(std::function<void()> closed);
  void closeWsAndReconnect();
  // A request was answered: a socket in its slow retries tries again now.
  void onServiceAnswered();
  [[nodiscard]] bool online() const;

  Event& bus_;
  Options options_;
  WsConnectStatus status_ = WsConnectStatus::unConnect;
  bool manualClose_ = false;
  int reconnects_ = 0;
  std::shared_ptr<WsClient> socket_;
  Kind kind_ = Kind::notification;
  std::string relayCid_;
  std::uint64_t serial_ = 0;  // of the socket in the slot; moves on with every new socket
  std::uint64_t epoch_ = 0;   // moves on with every open and every closeWs
  std::vector<std::shared_ptr<WsClient>> closing_;  // detached sockets still closing
  std::optional<bool> lastOnline_;
  sigc::connection reconnectTimer_;
  std::int64_t lastOpenUs_ = 0;  // monotonic time of the last notification socket open
  // The notification socket's failed tries since it last connected, and when the first
  // failed: the series is logged by its first failure and its end only.
  int failedTries_ = 0;
  std::int64_t failingSinceUs_ = 0;
  bool slowTold_ = false;  // the slow tries were told
  SyncAccountState openedFor_;   // the account and mode of the last notification socket opened
};

}  // namespace moravin
