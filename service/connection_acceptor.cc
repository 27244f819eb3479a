#include "service/connection_acceptor.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "service/socket_owner.h"

namespace moravin::service {
namespace {

constexpr int kListenBacklog = 256;
constexpr int kAcceptsPerTurn = 64;    // then the other sources get their turn
// Accepted connections waiting for their owners to be told, at most: as many again as the
// listener's queue holds. Past them new ones wait in that queue.
constexpr std::size_t kMostWaiting = kListenBacklog;
constexpr guint kAcceptRetryMs = 100;  // after a failed accept, e.g. out of descriptors
// Another user's connections are told in the log once a minute at most: as many as they
// open must not fill it.
constexpr gint64 kTurnedAwayLineUs = 60 * G_USEC_PER_SEC;

}  // namespace

// Accepted clients and, once told, their owners. Its task holds it; the acceptor knows it
// while it is being told.
struct ConnectionAcceptor::Round {
  ConnectionAcceptor* acceptor;  // nullptr once the acceptor went: its clients are only closed
  OwnerLookup how;
  std::vector<GSocket*> clients;  // own references
  std::vector<std::optional<uid_t>> owners;

  Round(ConnectionAcceptor* a, OwnerLookup h) : acceptor(a), how(h) {}
  Round(const Round&) = delete;
  Round& operator=(const Round&) = delete;
  ~Round() {
    for (GSocket* client : clients) g_object_unref(client);
  }
};

ConnectionAcceptor::ConnectionAcceptor(SoupServer* server, ConnectionTable& table, GMainContext* context,
                                       ServerLimits& limits)
    : server_(server), table_(table), context_(g_main_context_ref(context)), limits_(limits) {}

ConnectionAcceptor::~ConnectionAcceptor() {
  if (round_ != nullptr) round_->acceptor = nullptr;
  for (GSocket* client : waiting_) g_object_unref(client);
  for (GSource* source : {acceptSource_, retryAccept_}) {
    if (source != nullptr) {
      g_source_destroy(source);
      g_source_unref(source);
    }
  }
  if (listener_ != nullptr) {
    g_socket_close(listener_, nullptr);
    g_object_unref(listener_);
  }
  g_main_context_unref(context_);
}

bool ConnectionAcceptor::listen(int port, std::string& error) {
  if (limits_.maxConnections == 0) {
    rlimit limit{};
    const rlim_t soft = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    const rlim_t spare = soft > ServerLimits::kReservedDescriptors ? soft - ServerLimits::kReservedDescriptors : 16;
    limits_.maxConnections = std::clamp<std::size_t>(static_cast<std::size_t>(spare / 2), 8, ServerLimits::kMaxConnections);
  }
  GError* failure = nullptr;
  GSocket* socket = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &failure);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, static_cast<guint16>(port));
  g_object_unref(loopback);
  // GLib's queue of 10 waiting connections overflows in a burst of clients, and each one
  // then dropped waits a second for its retry.
  if (socket != nullptr) g_socket_set_listen_backlog(socket, kListenBacklog);
  const bool ok = socket != nullptr && g_socket_bind(socket, address, TRUE, &failure) && g_socket_listen(socket, &failure);
  g_object_unref(address);
  if (!ok) {
    error = failure != nullptr ? failure->message : "cannot make a socket";
    if (failure != nullptr) g_error_free(failure);
    if (socket != nullptr) g_object_unref(socket);
    return false;
  }
  g_socket_set_blocking(socket, FALSE);
  listener_ = socket;
  if (GSocketAddress* local = g_socket_get_local_address(listener_, nullptr); local != nullptr) {
    port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(local));
    g_object_unref(local);
  }
  startAccepting();
  return true;
}

GSource* ConnectionAcceptor::attach(GSource* source, GSourceFunc callback) {
  g_source_set_callback(source, callback, this, nullptr);
  g_source_attach(source, context_);
  return source;
}

void ConnectionAcceptor::startAccepting() {
  acceptSource_ = attach(g_socket_create_source(listener_, G_IO_IN, nullptr),
                         reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(&ConnectionAcceptor::onAcceptable)));
}

void ConnectionAcceptor::resume() {
  if (acceptSource_ == nullptr && retryAccept_ == nullptr && waiting_.size() < kMostWaiting) startAccepting();
}

gboolean ConnectionAcceptor::onAcceptable(GSocket*, GIOCondition, gpointer self) {
  auto* acceptor = static_cast<ConnectionAcceptor*>(self);
  bool failed = false;
  for (int i = 0; i < kAcceptsPerTurn && acceptor->waiting_.size() < kMostWaiting; ++i) {
    GError* failure = nullptr;
    GSocket* client = g_socket_accept(acceptor->listener_, nullptr, &failure);
    if (client == nullptr) {
      failed = !g_error_matches(failure, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
      if (failed) {
        // Out of descriptors (or memory): the waiting connection stays queued and the
        // listener readable, so wait for clients to leave instead of spinning on it.
        if (!acceptor->acceptFailing_) {
          g_printerr("moravin-service: cannot accept a connection (%s); trying again shortly\n", failure->message);
        }
        acceptor->acceptFailing_ = true;
        acceptor->retryAccept_ = acceptor->attach(g_timeout_source_new(kAcceptRetryMs), [](gpointer self) -> gboolean {
          auto* acceptor = static_cast<ConnectionAcceptor*>(self);
          g_source_unref(acceptor->retryAccept_);
          acceptor->retryAccept_ = nullptr;
          acceptor->resume();
          return G_SOURCE_REMOVE;
        });
      }
      g_error_free(failure);
      break;
    }
    acceptor->acceptFailing_ = false;
    acceptor->waiting_.push_back(client);
  }
  acceptor->startRound();
  if (!failed && acceptor->waiting_.size() < kMostWaiting) return G_SOURCE_CONTINUE;
  // Resumed once the failed accept is tried again, or a round took the waiting ones.
  g_source_unref(acceptor->acceptSource_);
  acceptor->acceptSource_ = nullptr;
  return G_SOURCE_REMOVE;
}

void ConnectionAcceptor::startRound() {
  if (round_ != nullptr || waiting_.empty()) return;
  auto round = std::make_unique<Round>(this, limits_.ownerLookup);
  round->clients.swap(waiting_);
  round_ = round.get();
  // Its answer comes on this acceptor's context, whichever the thread's default is.
  g_main_context_push_thread_default(context_);
  GTask* task = g_task_new(nullptr, nullptr, &ConnectionAcceptor::onOwnersTold, nullptr);
  g_main_context_pop_thread_default(context_);
  g_task_set_task_data(task, round.release(), [](gpointer round) { delete static_cast<Round*>(round); });
  g_task_run_in_thread(task, &ConnectionAcceptor::tellOwners);
  g_object_unref(task);
}

void ConnectionAcceptor::tellOwners(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* round = static_cast<Round*>(data);
  std::vector<int> fds;
  fds.reserve(round->clients.size());
  for (GSocket* client : round->clients) fds.push_back(g_socket_get_fd(client));
  round->owners = peerOwners(fds, round->how);
  g_task_return_boolean(task, TRUE);
}

void ConnectionAcceptor::onOwnersTold(GObject*, GAsyncResult* result, gpointer) {
  auto* round = static_cast<Round*>(g_task_get_task_data(G_TASK(result)));
  if (round->acceptor != nullptr) round->acceptor->settle(*round);
}

void ConnectionAcceptor::settle(Round& round) {
  round_ = nullptr;
  for (std::size_t i = 0; i < round.clients.size(); ++i) {
    GSocket* client = round.clients[i];
    // Only the user who started the service is answered: another user's connection is
    // closed before anything of it is read, and neither counts nor makes room.
    if (round.owners[i] != ::geteuid()) {
      turnAway(client, round.owners[i]);
      continue;
    }
    // Full: a connection that only holds its place makes room (one client holding every
    // connection must not shut the program out); a quick end instead of a wait in the
    // queue when every connection is busy with a live session's work.
    if (table_.size() < limits_.maxConnections || table_.makeRoom()) {
      adopt(client);
    } else {
      g_socket_close(client, nullptr);
    }
  }
  startRound();
  resume();
}

void ConnectionAcceptor::turnAway(GSocket* client, std::optional<uid_t> owner) {
  g_socket_close(client, nullptr);
  ++turnedAway_;
  const gint64 now = g_get_monotonic_time();
  if (turnedAwayLine_ != 0 && now - turnedAwayLine_ < kTurnedAwayLineUs) return;
  turnedAwayLine_ = now;
  const std::string whose = owner ? "of user " + std::to_string(*owner) : "whose user is not known";
  g_printerr("moravin-service: closed a connection %s, unread: only this service's user is answered (%zu so far)\n",
             whose.c_str(), turnedAway_);
}

void ConnectionAcceptor::adopt(GSocket* client) {
  GSocketAddress* local = g_socket_get_local_address(client, nullptr);
  GSocketAddress* remote = g_socket_get_remote_address(client, nullptr);
  auto allowance = std::make_shared<ClientAllowance>();
  table_.add(client, limits_.headersTimeout, allowance);
  GSocketConnection* connection = g_socket_connection_factory_create_connection(client);
  GIOStream* stream = ClientAllowance::counted(G_IO_STREAM(connection), std::move(allowance));
  g_object_unref(connection);
  GError* failure = nullptr;
  if (!soup_server_accept_iostream(server_, stream, local, remote, &failure)) {
    g_printerr("moravin-service: cannot take a connection: %s\n", failure->message);
    g_error_free(failure);
  }
  if (local != nullptr) g_object_unref(local);
  if (remote != nullptr) g_object_unref(remote);
  g_object_unref(stream);
}

}  // namespace moravin::service
