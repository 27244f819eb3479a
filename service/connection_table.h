// The connections the service's server accepted, each with its deadline, and the sweep
// that ends the ones past it: a client that is idle, or slow to send or to read, does not
// hold a connection for as long as it likes. A connection is known from its socket and,
// since libsoup is handed a stream and shows its messages no socket, from the client's
// address and port. The sweep runs when the earliest deadline is due, and not at all while
// none is: an idle service holding notification sockets does not wake. Main context only;
// an entry goes when its socket does.
#pragma once

#include <libsoup/soup.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "service/client_allowance.h"

namespace moravin::service {

class ConnectionTable final {
 public:
  struct Connection {
    gint64 deadline = 0;  // monotonic microseconds; 0: none (a request being answered, a socket)
    bool relay = false;
    bool socket = false;
    bool headersDone = false;  // its request's headers came
    bool inBody = false;       // its request's body is still coming
    bool session = false;      // its request names a live session
    bool answered = false;     // refused from its headers: only drained until it ends
    bool ending = false;       // shut to make room: goes once libsoup sees it
    gint64 opened = 0;         // monotonic microseconds
    gint64 bodySince = 0;      // monotonic microseconds; while `inBody`
    std::string peer;          // the client's address and port
    std::shared_ptr<ClientAllowance> allowance;  // armed once it carries a socket
  };

  explicit ConnectionTable(GMainContext* context);
  ConnectionTable(const ConnectionTable&) = delete;
  ConnectionTable& operator=(const ConnectionTable&) = delete;
  ~ConnectionTable();

  // Starts keeping `client` (not referenced: the entry goes with it), due within `first`;
  // `allowance` counts what its client sends once it carries a socket.
  void add(GSocket* client, std::chrono::milliseconds first, std::shared_ptr<ClientAllowance> allowance);
  // The socket of the connection `msg` came on; nullptr when it is none of these.
  [[nodiscard]] GSocket* socketOf(SoupServerMessage* msg) const;
  // `msg`'s connection is due within `after` from now (none for 0); a socket keeps its own.
  void setDeadline(SoupServerMessage* msg, std::chrono::milliseconds after);
  // `msg`'s connection is due at `at` (monotonic microseconds); a socket keeps its own.
  void setDeadlineAt(SoupServerMessage* msg, gint64 at);
  // `socket` is past its request (answered on it or ended): no deadline.
  void clearDeadline(GSocket* socket);
  // `msg`'s connection now carries a WebSocket: no request deadlines from now on, its
  // client's bytes are counted; a relay ends after `relayLifetime`.
  void markSocket(SoupServerMessage* msg, bool relay, std::chrono::milliseconds relayLifetime);

  // `msg`'s request headers came: its connection no longer only waits.
  void headersCame(SoupServerMessage* msg);
  // `msg`'s body is coming; `session`: its request names a live session.
  void bodyBegan(SoupServerMessage* msg, bool session);
  // `msg`'s body came whole: its request is being answered.
  void bodyCame(SoupServerMessage* msg);
  // `msg` was refused from its headers and is only drained until it ends.
  void refused(SoupServerMessage* msg);
  // Room for a newcomer when full: ends one connection, the first there is of
  //  1. one already answered (refused from its headers, draining),
  //  2. one without complete headers that had time to send them,
  //  3. a request without a live session still in its body after that time,
  //  4. a sign-in relay,
  //  5. one that connected just now and sent no headers yet, or one whose body is still
  //     within that time behind its headers,
  // the oldest of its kind. Never a notification socket, a request of a live session or
  // one being answered. False when none is.
  bool makeRoom();

  // Connections open, not counting those already ending.
  [[nodiscard]] std::size_t size() const { return connections_.size() - ending_; }
  [[nodiscard]] std::size_t sockets() const;
  [[nodiscard]] std::size_t relays() const;

 private:
  static void onGone(gpointer self, GObject* socket);
  static gboolean onSweep(gpointer self);
  // A deadline at `at` (monotonic microseconds; 0: none) is set: the sweep is due by then.
  void due(gint64 at);

  GMainContext* context_;  // own reference
  GSource* sweep_;         // ready at the earliest deadline set since it last ran; never when none
  std::map<GSocket*, Connection> connections_;  // weak
  std::map<std::string, GSocket*> byPeer_;
  std::size_t ending_ = 0;  // entries with `ending` set
};

// "<address> <port>" of an internet address; empty for anything else.
[[nodiscard]] std::string peerName(GSocketAddress* address);

}  // namespace moravin::service
