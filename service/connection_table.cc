#include "service/connection_table.h"

#include <algorithm>

namespace moravin::service {
namespace {

// The sweep's source: dispatched at its ready time alone (no poll of its own).
gboolean dispatchSweep(GSource*, GSourceFunc callback, gpointer data) { return callback(data); }
GSourceFuncs kSweepFuncs = {nullptr, nullptr, &dispatchSweep, nullptr, nullptr, nullptr};

// A local client writes its request headers as it connects: one that sent none in this
// long is waiting, where a younger one may only not have been read yet.
constexpr gint64 kHeadersGraceUs = G_USEC_PER_SEC;

// Which connection makes room first when the table is full (ConnectionTable::makeRoom);
// 0: never one.
int evictionRank(const ConnectionTable::Connection& c, gint64 now) {
  if (c.ending) return 0;
  if (c.socket) return c.relay ? 2 : 0;
  if (c.answered) return 5;
  if (!c.headersDone) return now - c.opened >= kHeadersGraceUs ? 4 : 1;
  if (!c.inBody || c.session) return 0;
  // A body a moment behind its headers is as fresh as a connection that sent nothing yet:
  // a stream of those must not end it first.
  return now - c.bodySince >= kHeadersGraceUs ? 3 : 1;
}

gint64 microsFromNow(std::chrono::milliseconds after) {
  return g_get_monotonic_time() + std::chrono::duration_cast<std::chrono::microseconds>(after).count();
}

}  // namespace

std::string peerName(GSocketAddress* address) {
  if (address == nullptr || !G_IS_INET_SOCKET_ADDRESS(address)) return {};
  auto* inet = G_INET_SOCKET_ADDRESS(address);
  gchar* host = g_inet_address_to_string(g_inet_socket_address_get_address(inet));
  std::string out = std::string(host) + " " + std::to_string(g_inet_socket_address_get_port(inet));
  g_free(host);
  return out;
}

ConnectionTable::ConnectionTable(GMainContext* context)
    : context_(g_main_context_ref(context)), sweep_(g_source_new(&kSweepFuncs, sizeof(GSource))) {
  g_source_set_callback(sweep_, &ConnectionTable::onSweep, this, nullptr);
  g_source_attach(sweep_, context_);
}

ConnectionTable::~ConnectionTable() {
  g_source_destroy(sweep_);
  g_source_unref(sweep_);
  for (const auto& [socket, connection] : connections_) g_object_weak_unref(G_OBJECT(socket), &onGone, this);
  g_main_context_unref(context_);
}

void ConnectionTable::add(GSocket* client, std::chrono::milliseconds first, std::shared_ptr<ClientAllowance> allowance) {
  GSocketAddress* remote = g_socket_get_remote_address(client, nullptr);
  Connection& connection = connections_[client];
  connection.deadline = microsFromNow(first);
  connection.opened = g_get_monotonic_time();
  connection.allowance = std::move(allowance);
  connection.peer = peerName(remote);
  if (remote != nullptr) g_object_unref(remote);
  if (!connection.peer.empty()) byPeer_[connection.peer] = client;
  g_object_weak_ref(G_OBJECT(client), &onGone, this);
  due(connection.deadline);
}

void ConnectionTable::due(gint64 at) {
  // Only ever brought forward here: a deadline cleared or moved later leaves the sweep
  // due early once, and it then sets the next one.
  const gint64 ready = g_source_get_ready_time(sweep_);
  if (at != 0 && (ready == -1 || at < ready)) g_source_set_ready_time(sweep_, at);
}

GSocket* ConnectionTable::socketOf(SoupServerMessage* msg) const {
  if (GSocket* socket = soup_server_message_get_socket(msg); socket != nullptr) {
    return connections_.contains(socket) ? socket : nullptr;
  }
  const auto it = byPeer_.find(peerName(soup_server_message_get_remote_address(msg)));
  return it != byPeer_.end() ? it->second : nullptr;
}

void ConnectionTable::setDeadline(SoupServerMessage* msg, std::chrono::milliseconds after) {
  setDeadlineAt(msg, after.count() > 0 ? microsFromNow(after) : 0);
}

void ConnectionTable::setDeadlineAt(SoupServerMessage* msg, gint64 at) {
  GSocket* socket = socketOf(msg);
  if (socket == nullptr) return;
  Connection& connection = connections_[socket];
  if (connection.socket) return;
  connection.deadline = at;
  due(at);
}

void ConnectionTable::clearDeadline(GSocket* socket) {
  if (auto it = connections_.find(socket); it != connections_.end()) it->second.deadline = 0;
}

void ConnectionTable::markSocket(SoupServerMessage* msg, bool relay, std::chrono::milliseconds relayLifetime) {
  // Found as any request's connection: the upgraded stream is libsoup's own, not ours.
  GSocket* socket = socketOf(msg);
  if (socket == nullptr) return;
  Connection& connection = connections_[socket];
  connection.socket = true;
  connection.relay = relay;
  if (connection.allowance) connection.allowance->arm();
  connection.deadline = relay ? microsFromNow(relayLifetime) : 0;
  due(connection.deadline);
}

void ConnectionTable::headersCame(SoupServerMessage* msg) {
  if (GSocket* socket = socketOf(msg); socket != nullptr) connections_[socket].headersDone = true;
}

void ConnectionTable::bodyBegan(SoupServerMessage* msg, bool session) {
  if (GSocket* socket = socketOf(msg); socket != nullptr) {
    Connection& connection = connections_[socket];
    connection.inBody = true;
    connection.session = session;
    connection.bodySince = g_get_monotonic_time();
  }
}

void ConnectionTable::bodyCame(SoupServerMessage* msg) {
  if (GSocket* socket = socketOf(msg); socket != nullptr) connections_[socket].inBody = false;
}

void ConnectionTable::refused(SoupServerMessage* msg) {
  if (GSocket* socket = socketOf(msg); socket != nullptr) connections_[socket].answered = true;
}

bool ConnectionTable::makeRoom() {
  const gint64 now = g_get_monotonic_time();
  auto pick = connections_.end();
  int pickRank = 0;
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    const int r = evictionRank(it->second, now);
    if (r == 0) continue;
    if (r > pickRank || (r == pickRank && it->second.opened < pick->second.opened)) {
      pick = it;
      pickRank = r;
    }
  }
  if (pick == connections_.end()) return false;
  pick->second.ending = true;
  pick->second.deadline = 0;
  ++ending_;
  g_socket_shutdown(pick->first, TRUE, TRUE, nullptr);
  return true;
}

std::size_t ConnectionTable::sockets() const {
  return static_cast<std::size_t>(
      std::count_if(connections_.begin(), connections_.end(), [](const auto& c) { return c.second.socket; }));
}

std::size_t ConnectionTable::relays() const {
  return static_cast<std::size_t>(std::count_if(connections_.begin(), connections_.end(), [](const auto& c) {
    return c.second.socket && c.second.relay;
  }));
}

void ConnectionTable::onGone(gpointer self, GObject* socket) {
  auto* table = static_cast<ConnectionTable*>(self);
  const auto it = table->connections_.find(reinterpret_cast<GSocket*>(socket));
  if (it == table->connections_.end()) return;
  if (const auto peer = table->byPeer_.find(it->second.peer); peer != table->byPeer_.end() && peer->second == it->first) {
    table->byPeer_.erase(peer);
  }
  if (it->second.ending) --table->ending_;
  table->connections_.erase(it);
}

gboolean ConnectionTable::onSweep(gpointer self) {
  auto* table = static_cast<ConnectionTable*>(self);
  const gint64 now = g_get_monotonic_time();
  gint64 next = -1;
  for (auto& [socket, connection] : table->connections_) {
    if (connection.deadline == 0) continue;
    if (now < connection.deadline) {
      if (next == -1 || connection.deadline < next) next = connection.deadline;
      continue;
    }
    // Its reads and writes end at once; libsoup then closes it as any connection that ended.
    connection.deadline = 0;
    g_socket_shutdown(socket, TRUE, TRUE, nullptr);
  }
  g_source_set_ready_time(table->sweep_, next);
  return G_SOURCE_CONTINUE;
}

}  // namespace moravin::service
