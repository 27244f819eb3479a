// The cloud service on the network: a libsoup server on 127.0.0.1 only that hands every
// request to a CloudService, and the "/ws" WebSocket side (SocketPeers): notification
// sockets told of their account's changes ("sync", "event", "note" or "config") and
// sign-in relays. Runs on the main context that is the thread default when it is made.
//
// Any local process, and a web page through the loopback address, can reach it, so no
// request may end or wedge it and no client may shut out the others: the server accepts
// its own connections (ConnectionAcceptor: a failed accept, out of descriptors, is tried
// again later; when full, a connection that only holds its place makes room, never a
// live session's), caps them and the sockets among them, times out a client that is idle or slow to
// send or to read (ConnectionTable), counts body bytes as they arrive and refuses a body
// over its cap from the headers (BodyIntake), bounds what a socket's client sends
// (ClientAllowance), refuses what a web page can send without a preflight, catches around
// every handler, and answers only requests addressed to this machine by name (a page of a
// rebound name sends its own) (RequestRouter). One request per connection: every answer
// says Connection: close. The requests that wait on a password hash are answered from a
// few threads of their own, so a stream of sign-in guesses does not hold up the rest, and
// so are sync uploads, whose merges run below the threads that take the store's lock.
#pragma once

#include <libsoup/soup.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "service/body_intake.h"
#include "service/cloud_service.h"
#include "service/connection_acceptor.h"
#include "service/connection_table.h"
#include "service/request_router.h"
#include "service/server_limits.h"
#include "service/socket_peers.h"

namespace moravin::service {

class ServiceServer final {
 public:
  explicit ServiceServer(CloudService& service, ServerLimits limits = {});
  ServiceServer(const ServiceServer&) = delete;
  ServiceServer& operator=(const ServiceServer&) = delete;
  ~ServiceServer();

  // Listens on 127.0.0.1:`port` (0: a port the system picks); false with `error` set when it cannot.
  bool listen(int port, std::string& error);
  // "http://127.0.0.1:<port>/" once listening.
  [[nodiscard]] std::string baseUrl() const;
  [[nodiscard]] int port() const;

  // Sends `text` to the open notification sockets of `mid`; returns how many got it.
  std::size_t push(const std::string& mid, const std::string& text);
  // Closes the notification sockets opened under these sessions (ServiceStore::sessionKey).
  void closeSessions(const std::vector<std::string>& keys);

  // How many connections are open now (sockets included).
  [[nodiscard]] std::size_t connections() const { return connections_->size(); }
  // The largest body a request to `path` (decoded, no leading "/") of a signed-in client may carry.
  [[nodiscard]] static std::size_t bodyCap(const std::string& path) { return BodyIntake::capOf(path); }

 private:
  static void onStarted(SoupServer*, SoupServerMessage* msg, gpointer self);
  // A request came whole: its answer is due within ServerLimits::answerTimeout.
  static void onRead(SoupServer*, SoupServerMessage* msg, gpointer self);

  CloudService& service_;
  ServerLimits limits_;
  GMainContext* context_ = nullptr;
  SoupServer* server_ = nullptr;
  std::unique_ptr<ConnectionTable> connections_;
  std::unique_ptr<ConnectionAcceptor> acceptor_;
  std::unique_ptr<BodyIntake> intake_;
  std::unique_ptr<SocketPeers> peers_;
  std::unique_ptr<RequestRouter> router_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // false once destroyed
};

}  // namespace moravin::service
