// The WebSocket peers of the service's server and what they are told. A notification
// socket (its upgrade carries a session cookie) is greeted with the times of its
// account's newest changes, {"<kind>": "<time>"} ("0" for a kind never changed), so a
// device that was away learns of what it missed, and gets a frame of the same form after
// each change of its account, the device that made the change too: that one finds the
// time no newer than its own and leaves it, and two devices of one desktop may share a
// session cookie through the desktop keyring, so the cookie cannot tell them apart. A
// sign-in relay ("?ac=login&cid=...") is greeted with loginunavailable: there is no browser sign-in page here. Main context only.
#pragma once

#include <libsoup/soup.h>

#include <cstddef>
#include <string>
#include <vector>

#include "service/cloud_service.h"
#include "service/connection_table.h"
#include "service/server_limits.h"

namespace moravin::service {

class SocketPeers final {
 public:
  // Every reference outlives the peers.
  SocketPeers(CloudService& service, ConnectionTable& connections, const ServerLimits& limits);
  SocketPeers(const SocketPeers&) = delete;
  SocketPeers& operator=(const SocketPeers&) = delete;
  // Closes the open sockets: the service is going.
  ~SocketPeers();

  // libsoup's handler of an upgraded "/ws".
  static void onSocket(SoupServer*, SoupServerMessage* msg, const char*, SoupWebsocketConnection* connection,
                       gpointer self);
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

  void greet(SoupServerMessage* msg, SoupWebsocketConnection* connection);
  void forget(SoupWebsocketConnection* connection);

  CloudService& service_;
  ConnectionTable& connections_;
  const ServerLimits& limits_;
  std::vector<Peer> peers_;
};

}  // namespace moravin::service
