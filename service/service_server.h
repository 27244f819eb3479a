// The cloud service on the network: a libsoup server on 127.0.0.1 only that hands every
// request to a CloudService, and the "/ws" WebSocket side. A notification socket (its
// upgrade carries a session cookie) gets a frame {"<kind>": "<time>"} ("sync", "event",
// "note" or "config") after each change of its account, the device that made the change
// too: that one finds the time no newer than its own and leaves it, and two devices of
// one desktop may share a session cookie through the desktop keyring, so the cookie
// cannot tell them apart. A notification socket is greeted with the times of its
// account's newest changes in the same form ("0" for a kind never changed), so a device
// that was away learns of what it missed. A sign-in relay ("?ac=login&cid=...") is greeted with
// loginready. Runs on the main context that is the thread default when it is made.
#pragma once

#include <libsoup/soup.h>

#include <memory>
#include <string>
#include <vector>

#include "service/cloud_service.h"

namespace moravin::service {

class ServiceServer final {
 public:
  explicit ServiceServer(CloudService& service);
  ServiceServer(const ServiceServer&) = delete;
  ServiceServer& operator=(const ServiceServer&) = delete;
  ~ServiceServer();

  // Listens on 127.0.0.1:`port` (0: a port the system picks); false with `error` set when it cannot.
  bool listen(int port, std::string& error);
  // "http://127.0.0.1:<port>/" once listening.
  [[nodiscard]] std::string baseUrl() const;

  // Sends `text` to the open notification sockets of `mid`; returns how many got it.
  std::size_t push(const std::string& mid, const std::string& text);
  // Closes the notification sockets opened under these sessions (ServiceStore::sessionKey).
  void closeSessions(const std::vector<std::string>& keys);

 private:
  struct Peer {
    SoupWebsocketConnection* connection;  // own reference
    std::string mid;                      // empty for a sign-in relay
    std::string session;                  // the session's key; empty for a sign-in relay
  };
  static void onRequest(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer self);
  static void onSocket(SoupServer*, SoupServerMessage* msg, const char*, SoupWebsocketConnection* connection,
                       gpointer self);
  static void onStarted(SoupServer*, SoupServerMessage* msg, gpointer self);
  void forget(SoupWebsocketConnection* connection);

  CloudService& service_;
  GMainContext* context_ = nullptr;  // own reference: where the server runs
  SoupServer* server_ = nullptr;
  int port_ = 0;
  std::vector<Peer> peers_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // false once destroyed
};

// Runs the default main context until SIGTERM or SIGINT: how a server program (the local
// service, a test's stand-in for it) waits for its end.
void runUntilSignalled();

}  // namespace moravin::service
