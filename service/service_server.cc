#include "service/service_server.h"

#include <glib-unix.h>

#include <csignal>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "service/soup_bridge.h"

namespace moravin::service {

ServiceServer::ServiceServer(CloudService& service) : service_(service) {
  server_ = soup_server_new("server-header", "moravin-service", "raw-paths", TRUE, nullptr);
  g_signal_connect(server_, "request-started", G_CALLBACK(&ServiceServer::onStarted), this);
  soup_server_add_handler(server_, nullptr, &ServiceServer::onRequest, this, nullptr);
  // The plain handler of "/ws" runs first: an upgrade without a session is refused there.
  soup_server_add_handler(server_, "/ws", &ServiceServer::onRequest, this, nullptr);
  soup_server_add_websocket_handler(server_, "/ws", nullptr, nullptr, &ServiceServer::onSocket, this, nullptr);
  service_.sync().onChange([this](const std::string& mid, const std::string& kind, std::int64_t time,
                                  const std::string&) {
    push(mid, nlohmann::ordered_json{{kind, std::to_string(time)}}.dump());
  });
  // Sessions end on other threads too: the sockets are closed on this server's context.
  context_ = g_main_context_ref_thread_default();
  service_.accounts().onSessionsEnded([this, alive = alive_](const std::vector<std::string>& keys) {
    struct Call {
      std::shared_ptr<bool> alive;
      ServiceServer* server;
      std::vector<std::string> keys;
    };
    g_main_context_invoke_full(
        context_, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* call = static_cast<Call*>(data);
          if (*call->alive) call->server->closeSessions(call->keys);
          return G_SOURCE_REMOVE;
        },
        new Call{alive, this, keys}, [](gpointer data) { delete static_cast<Call*>(data); });
  });
}

ServiceServer::~ServiceServer() {
  service_.sync().onChange(nullptr);
  service_.accounts().onSessionsEnded(nullptr);
  *alive_ = false;
  for (Peer& peer : peers_) {
    g_signal_handlers_disconnect_by_data(peer.connection, this);
    if (soup_websocket_connection_get_state(peer.connection) == SOUP_WEBSOCKET_STATE_OPEN) {
      soup_websocket_connection_close(peer.connection, SOUP_WEBSOCKET_CLOSE_GOING_AWAY, nullptr);
    }
    g_object_unref(peer.connection);
  }
  soup_server_disconnect(server_);
  g_object_unref(server_);
  g_main_context_unref(context_);
}

bool ServiceServer::listen(int port, std::string& error) {
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, static_cast<guint16>(port));
  g_object_unref(loopback);
  GError* failure = nullptr;
  const bool ok = soup_server_listen(server_, address, static_cast<SoupServerListenOptions>(0), &failure);
  g_object_unref(address);
  if (!ok) {
    error = failure->message;
    g_error_free(failure);
    return false;
  }
  GSList* uris = soup_server_get_uris(server_);
  port_ = uris != nullptr ? g_uri_get_port(static_cast<GUri*>(uris->data)) : 0;
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  return true;
}

std::string ServiceServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

// A body declared larger than the cap is refused before it is read.
void ServiceServer::onStarted(SoupServer*, SoupServerMessage* msg, gpointer) {
  g_signal_connect(msg, "got-headers", G_CALLBACK(+[](SoupServerMessage* msg, gpointer) {
                     SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
                     const goffset length = soup_message_headers_get_content_length(headers);
                     if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
                         length > static_cast<goffset>(CloudService::kMaxBody)) {
                       respond(msg, Reply::failure(errorid::kTooLarge, "the body is too large", 413));
                       // The rest of the body is not read: the connection ends after the answer.
                       soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Connection",
                                                    "close");
                     }
                   }),
                   nullptr);
}

void ServiceServer::onRequest(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer self) {
  auto* server = static_cast<ServiceServer*>(self);
  if (soup_server_message_get_status(msg) != 0) return;  // refused while its headers came
  Request request = requestOf(msg, path);
  request.peer = soup_server_message_get_remote_host(msg) != nullptr ? soup_server_message_get_remote_host(msg) : "";
  if (request.path == "ws") {
    // A notification socket needs a session; a sign-in relay needs its key.
    const bool relay = request.queryValue("ac").value_or("") == "login";
    if (relay ? request.queryValue("cid").value_or("").empty()
              : !server->service_.accounts().accountOf(request.header("cookie").value_or(""))) {
      respond(msg, Reply::failure(errorid::kTokenInvalid, "token invalid", 401));
    }
    return;  // no status set: the upgrade goes on
  }
  Reply reply = server->service_.handle(request);
  g_printerr("moravin-service: %s %s %d\n", request.method.c_str(), request.path.c_str(), reply.status);
  respond(msg, reply);
}

void ServiceServer::onSocket(SoupServer*, SoupServerMessage* msg, const char*, SoupWebsocketConnection* connection,
                             gpointer self) {
  auto* server = static_cast<ServiceServer*>(self);
  const Request request = requestOf(msg, "/ws");
  const bool relay = request.queryValue("ac").value_or("") == "login";
  const std::string mid =
      relay ? "" : server->service_.accounts().accountOf(request.header("cookie").value_or("")).value_or("");
  server->peers_.push_back(Peer{SOUP_WEBSOCKET_CONNECTION(g_object_ref(connection)), mid,
                                relay ? "" : ServiceStore::sessionKey(request.header("cookie").value_or(""))});
  g_signal_connect(connection, "closed", G_CALLBACK(+[](SoupWebsocketConnection* c, gpointer self) {
                     static_cast<ServiceServer*>(self)->forget(c);
                   }),
                   server);
  if (relay) {
    soup_websocket_connection_send_text(
        connection,
        nlohmann::ordered_json{{"type", "loginready"}, {"data", request.queryValue("cid").value_or("")}}.dump().c_str());
  } else if (!mid.empty()) {
    // What changed while this device was away (signed out, closed, cut off) is announced
    // like a change made now, so it syncs without waiting for the next change elsewhere.
    soup_websocket_connection_send_text(connection, server->service_.sync().latestTimes(mid).dump().c_str());
  }
  g_printerr("moravin-service: %s socket opened\n", relay ? "sign-in relay" : "notification");
}

void ServiceServer::forget(SoupWebsocketConnection* connection) {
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

std::size_t ServiceServer::push(const std::string& mid, const std::string& text) {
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

void ServiceServer::closeSessions(const std::vector<std::string>& keys) {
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

void runUntilSignalled() {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  auto quit = [](gpointer data) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_REMOVE;
  };
  const guint term = g_unix_signal_add(SIGTERM, quit, loop);
  const guint interrupt = g_unix_signal_add(SIGINT, quit, loop);
  g_main_loop_run(loop);
  g_source_remove(term);
  g_source_remove(interrupt);
  g_main_loop_unref(loop);
}

}  // namespace moravin::service
