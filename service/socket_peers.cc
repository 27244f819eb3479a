#include "service/socket_peers.h"

#include <algorithm>
#include <exception>

#include "service/soup_bridge.h"

namespace moravin::service {

SocketPeers::SocketPeers(CloudService& service, ConnectionTable& connections, const ServerLimits& limits)
    : service_(service), connections_(connections), limits_(limits) {}

SocketPeers::~SocketPeers() {
  for (Peer& peer : peers_) {
    g_signal_handlers_disconnect_by_data(peer.connection, this);
    if (soup_websocket_connection_get_state(peer.connection) == SOUP_WEBSOCKET_STATE_OPEN) {
      soup_websocket_connection_close(peer.connection, SOUP_WEBSOCKET_CLOSE_GOING_AWAY, nullptr);
    }
    g_object_unref(peer.connection);
  }
}

void SocketPeers::onSocket(SoupServer*, SoupServerMessage* msg, const char*, SoupWebsocketConnection* connection,
                           gpointer self) {
  try {
    static_cast<SocketPeers*>(self)->greet(msg, connection);
  } catch (const std::exception& e) {
    g_printerr("moravin-service: a socket failed: %s\n", e.what());
    soup_websocket_connection_close(connection, SOUP_WEBSOCKET_CLOSE_SERVER_ERROR, nullptr);
  }
}

void SocketPeers::greet(SoupServerMessage* msg, SoupWebsocketConnection* connection) {
  const Request request = requestOf(msg, "/ws");
  const bool relay = request.queryValue("ac").value_or("") == "login";
  const std::string mid =
      relay ? "" : service_.accounts().accountOf(request.header("cookie").value_or("")).value_or("");
  // The upgraded connection lives on as a socket: no request deadlines from now on.
  connections_.markSocket(msg, relay, limits_.relayLifetime);
  peers_.push_back(Peer{SOUP_WEBSOCKET_CONNECTION(g_object_ref(connection)), mid,
                        relay ? "" : ServiceStore::sessionKey(request.header("cookie").value_or(""))});
  g_signal_connect(connection, "closed", G_CALLBACK(+[](SoupWebsocketConnection* c, gpointer self) {
                     static_cast<SocketPeers*>(self)->forget(c);
                   }),
                   this);
  if (relay) {
    // This service has no browser sign-in page to send a browser to: the relay says so at
    // once, where a service with one says it is ready.
    const std::string greeting =
        nlohmann::ordered_json{{"type", "loginunavailable"}, {"data", request.queryValue("cid").value_or("")}}.dump(
            -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    soup_websocket_connection_send_text(connection, greeting.c_str());
  } else if (!mid.empty()) {
    // What changed while this device was away (signed out, closed, cut off) is announced
    // like a change made now, so it syncs without waiting for the next change elsewhere.
    soup_websocket_connection_send_text(
        connection,
        service_.sync().latestTimes(mid).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
  }
  g_printerr("moravin-service: %s socket opened\n", relay ? "sign-in relay" : "notification");
}

void SocketPeers::forget(SoupWebsocketConnection* connection) {
  const auto it = std::find_if(peers_.begin(), peers_.end(), [connection](const Peer& p) { return p.connection == connection; });
  if (it == peers_.end()) return;
  g_signal_handlers_disconnect_by_data(connection, this);
  peers_.erase(it);
  // Called from the connection's own "closed" signal: let go of it on a later turn.
  g_idle_add(
      [](gpointer data) -> gboolean {
        g_object_unref(data);
        return G_SOURCE_REMOVE;
      },
      connection);
}

std::size_t SocketPeers::push(const std::string& mid, const std::string& text) {
  std::size_t sent = 0;
  for (const Peer& peer : peers_) {
    if (peer.mid != mid || peer.mid.empty()) continue;
    if (soup_websocket_connection_get_state(peer.connection) != SOUP_WEBSOCKET_STATE_OPEN) continue;
    soup_websocket_connection_send_text(peer.connection, text.c_str());
    ++sent;
  }
  if (sent > 0) g_printerr("moravin-service: pushed %s to %zu socket(s)\n", text.c_str(), sent);
  return sent;
}

void SocketPeers::closeSessions(const std::vector<std::string>& keys) {
  // Picked first: a close may run "closed", and so forget(), before it returns.
  std::vector<SoupWebsocketConnection*> closing;
  for (const Peer& peer : peers_) {
    if (peer.session.empty() || std::find(keys.begin(), keys.end(), peer.session) == keys.end()) continue;
    if (soup_websocket_connection_get_state(peer.connection) != SOUP_WEBSOCKET_STATE_OPEN) continue;
    closing.push_back(SOUP_WEBSOCKET_CONNECTION(g_object_ref(peer.connection)));
  }
  for (SoupWebsocketConnection* connection : closing) {
    soup_websocket_connection_close(connection, SOUP_WEBSOCKET_CLOSE_POLICY_VIOLATION, "signed out");
    g_object_unref(connection);
  }
  if (!closing.empty()) g_printerr("moravin-service: closed %zu socket(s) of ended sessions\n", closing.size());
}

}  // namespace moravin::service
