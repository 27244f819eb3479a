// The cloud service on the network: a libsoup server on 127.0.0.1 only that hands every
// request to a CloudService, and the "/ws" WebSocket side. A notification socket (its
// upgrade carries a session cookie) gets a frame {"<kind>": "<time>"} ("sync", "event",
// "note" or "config") after each change of its account, the device that made the change
// too: that one finds the time no newer than its own and leaves it, and two devices of
// one desktop may share a session cookie through the desktop keyring, so the cookie
// cannot tell them apart. A notification socket is greeted with the times of its
// account's newest changes in the same form ("0" for a kind never changed), so a device
// that was away learns of what it missed. A sign-in relay ("?ac=login&cid=...") is greeted with
// loginunavailable: there is no browser sign-in page here. Runs on the main context that is the thread default when it is made.
//
// Any local process, and a web page through the loopback address, can reach it, so no
// request may end or wedge it: the server accepts its own connections (so a failed accept,
// out of descriptors, is tried again later instead of ending the accepting), caps them and
// the sockets among them, times out a client that is idle or slow to send or to read,
// refuses a body over its route's cap from the headers and bounds the body bytes held at
// once, catches around every handler, and answers only requests addressed to this machine
// by name (a page of a rebound name sends its own) and WebSocket upgrades from no browser
// page. The requests that wait on a password hash are answered from a few threads of
// their own, so a stream of sign-in guesses does not hold up the rest.
#pragma once

#include <libsoup/soup.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "service/cloud_service.h"
#include "service/hash_pool.h"

namespace moravin::service {

struct ServerLimits {
  // Open connections, sockets included; 0: from the descriptor limit when listening (half
  // of what is left above kReservedDescriptors, at most kMaxConnections).
  std::size_t maxConnections = 0;
  // Sign-in relay sockets need no session: they get a small share of their own.
  std::size_t maxRelaySockets = 64;
  // For a request's headers, from the connection's start or its previous answer: an idle
  // keep-alive connection ends after it too.
  std::chrono::milliseconds headersTimeout{std::chrono::seconds(30)};
  // For the whole body once its headers came.
  std::chrono::milliseconds bodyTimeout{std::chrono::seconds(120)};
  // From the whole request to the answer's last byte (a client that does not read).
  std::chrono::milliseconds answerTimeout{std::chrono::seconds(60)};
  // A sign-in relay waits for a person in a browser, not forever.
  std::chrono::milliseconds relayLifetime{std::chrono::minutes(15)};
  // Request bodies held at once, over all connections: four bodies at the largest cap.
  std::size_t maxBodyBytesInFlight = 4 * CloudService::kMaxBody;

  static constexpr std::size_t kMaxConnections = 500;
  static constexpr std::size_t kReservedDescriptors = 64;  // the store, the log, GLib's own
};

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

  // Sends `text` to the open notification sockets of `mid`; returns how many got it.
  std::size_t push(const std::string& mid, const std::string& text);
  // Closes the notification sockets opened under these sessions (ServiceStore::sessionKey).
  void closeSessions(const std::vector<std::string>& keys);

  // How many connections are open now (sockets included).
  [[nodiscard]] std::size_t connections() const { return connections_.size(); }
  // The largest body a request to `path` (decoded, no leading "/") may carry: sync uploads
  // take the service's cap, everything else a few kilobytes.
  [[nodiscard]] static std::size_t bodyCap(const std::string& path);

 private:
  struct Peer {
    SoupWebsocketConnection* connection;  // own reference
    std::string mid;                      // empty for a sign-in relay
    std::string session;                  // the session's key; empty for a sign-in relay
  };
  struct Connection {
    gint64 deadline = 0;  // monotonic microseconds; 0: none (a request being answered, a socket)
    bool relay = false;
    bool socket = false;
    std::string peer;  // the client's address and port
  };
  struct Budget {
    std::size_t inFlight = 0;  // body bytes held or promised by requests not yet answered
  };
  struct Intake;
  struct Pending;

  static gboolean onAcceptable(GSocket*, GIOCondition, gpointer self);
  void startAccepting();
  [[nodiscard]] GSource* attach(GSource* source, GSourceFunc callback);
  void adopt(GSocket* client);
  static void onGone(gpointer self, GObject* socket);
  static gboolean onSweep(gpointer self);
  void setDeadline(SoupServerMessage* msg, std::chrono::milliseconds after);
  [[nodiscard]] GSocket* socketOf(SoupServerMessage* msg) const;
  // Answers `status` on the raw connection and closes it without reading the rest.
  void refuse(SoupServerMessage* msg, const Reply& reply);

  static void onRequest(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer self);
  void answer(SoupServerMessage* msg, const char* path);
  static void onSocket(SoupServer*, SoupServerMessage* msg, const char*, SoupWebsocketConnection* connection,
                       gpointer self);
  void greet(SoupServerMessage* msg, SoupWebsocketConnection* connection);
  static void onStarted(SoupServer*, SoupServerMessage* msg, gpointer self);
  void onHeaders(SoupServerMessage* msg);
  void onChunk(SoupServerMessage* msg, GBytes* chunk);
  static gboolean onAnswered(gpointer pending);
  void forget(SoupWebsocketConnection* connection);

  CloudService& service_;
  ServerLimits limits_;
  SoupServer* server_ = nullptr;
  GSocket* listener_ = nullptr;
  GSource* acceptSource_ = nullptr;  // while accepting
  GSource* retryAccept_ = nullptr;   // while waiting to try a failed accept again
  GSource* sweep_ = nullptr;         // while a connection is open
  bool acceptFailing_ = false;       // told once until an accept succeeds again
  GMainContext* context_ = nullptr;
  int port_ = 0;
  std::map<GSocket*, Connection> connections_;  // weak: an entry goes when its socket does
  // A connection handed to libsoup as a stream shows its message no socket: the client's
  // address and port find it instead.
  std::map<std::string, GSocket*> byPeer_;
  std::vector<Peer> peers_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // false once destroyed
  std::shared_ptr<Budget> budget_ = std::make_shared<Budget>();
  std::shared_ptr<ServiceServer*> self_;  // cleared when the server goes: answers due later see it
  std::unique_ptr<HashPool> pool_;
};

}  // namespace moravin::service
