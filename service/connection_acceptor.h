// The service's listening socket on 127.0.0.1 and the accepting of its connections: a
// connection of another user of the machine is closed unread (socket_owner.h); each one
// of this user's is capped, kept in the ConnectionTable and handed to libsoup as a stream. A failed
// accept (out of descriptors) is tried again later instead of ending the accepting. Whose
// each connection is, is told off the main context (the tables of every socket of the
// machine may have to be read for it), for all the connections waiting at once: the loop
// goes on answering and accepting while a round is told, and the connections accepted
// meanwhile make the next round. Main context only.
#pragma once

#include <libsoup/soup.h>

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "service/connection_table.h"
#include "service/server_limits.h"

namespace moravin::service {

class ConnectionAcceptor final {
 public:
  // `server`, `table` and `limits` outlive the acceptor; a `limits.maxConnections` of 0 is
  // set from the descriptor limit when listening.
  ConnectionAcceptor(SoupServer* server, ConnectionTable& table, GMainContext* context, ServerLimits& limits);
  ConnectionAcceptor(const ConnectionAcceptor&) = delete;
  ConnectionAcceptor& operator=(const ConnectionAcceptor&) = delete;
  ~ConnectionAcceptor();

  // Listens on 127.0.0.1:`port` (0: a port the system picks); false with `error` set when it cannot.
  bool listen(int port, std::string& error);
  [[nodiscard]] int port() const { return port_; }

 private:
  struct Round;

  static gboolean onAcceptable(GSocket*, GIOCondition, gpointer self);
  static void tellOwners(GTask* task, gpointer, gpointer round, GCancellable*);
  static void onOwnersTold(GObject*, GAsyncResult* result, gpointer);
  void startAccepting();
  // Accepts again, unless a failed accept waits for its retry or enough connections wait.
  void resume();
  // Has the owners of the waiting connections told, unless a round is being told.
  void startRound();
  // Hands each client of `round` over or turns it away, by its owner.
  void settle(Round& round);
  [[nodiscard]] GSource* attach(GSource* source, GSourceFunc callback);
  void adopt(GSocket* client);
  // Closes `client`, a connection of `owner` (nothing: not known), and tells the log.
  void turnAway(GSocket* client, std::optional<uid_t> owner);

  SoupServer* server_;
  ConnectionTable& table_;
  GMainContext* context_;  // own reference
  ServerLimits& limits_;
  GSocket* listener_ = nullptr;
  GSource* acceptSource_ = nullptr;  // while accepting
  GSource* retryAccept_ = nullptr;   // while waiting to try a failed accept again
  Round* round_ = nullptr;           // while its owners are told (its task holds it)
  std::vector<GSocket*> waiting_;    // accepted, for the next round; own references
  bool acceptFailing_ = false;       // told once until an accept succeeds again
  int port_ = 0;
  std::size_t turnedAway_ = 0;  // connections of other users closed
  gint64 turnedAwayLine_ = 0;   // monotonic microseconds of the last log line about them; 0: none yet
};

}  // namespace moravin::service
