#include "service/service_server.h"

#include <glib-unix.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <memory>

#include "service/log_text.h"
#include "service/soup_bridge.h"

namespace moravin::service {
namespace {

constexpr int kListenBacklog = 256;
constexpr int kAcceptsPerTurn = 64;                // then the other sources get their turn
constexpr guint kAcceptRetryMs = 100;              // after a failed accept, e.g. out of descriptors
constexpr guint kSweepMs = 250;                    // how late a timed-out client may be cut off
constexpr std::size_t kSmallBody = 64u << 10;      // an account request is a few hundred bytes
constexpr std::size_t kTrimAfterBytes = 1u << 20;  // a body this large leaves freed heap worth returning
constexpr std::size_t kMaxRelayKey = 256;
constexpr const char* kIntakeKey = "moravin-intake";

// Whether the client on `socket` has closed its side (read from any thread: a socket
// closed here meanwhile reads as gone, which it is).
bool clientLeft(GSocket* socket) {
  if (socket == nullptr) return false;
  char byte = 0;
  const gssize got = ::recv(g_socket_get_fd(socket), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

std::string peerName(GSocketAddress* address) {
  if (address == nullptr || !G_IS_INET_SOCKET_ADDRESS(address)) return {};
  auto* inet = G_INET_SOCKET_ADDRESS(address);
  gchar* host = g_inet_address_to_string(g_inet_socket_address_get_address(inet));
  std::string out = std::string(host) + " " + std::to_string(g_inet_socket_address_get_port(inet));
  g_free(host);
  return out;
}

gint64 microsFromNow(std::chrono::milliseconds after) {
  return g_get_monotonic_time() + std::chrono::duration_cast<std::chrono::microseconds>(after).count();
}

// "127.0.0.1", "localhost" or "[::1]", with or without a port: the names this machine has
// for itself. A page of a name that was rebound to 127.0.0.1 sends its own name.
bool loopbackHost(std::string host) {
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  std::size_t nameEnd = host.size();
  if (!host.empty() && host.front() == '[') {
    nameEnd = host.find(']');
    if (nameEnd == std::string::npos) return false;
    ++nameEnd;
  } else if (const auto colon = host.find(':'); colon != std::string::npos) {
    nameEnd = colon;
  }
  const std::string port = host.substr(nameEnd);
  if (!port.empty() && (port.size() < 2 || port.front() != ':' ||
                        !std::all_of(port.begin() + 1, port.end(), [](unsigned char c) { return std::isdigit(c); }))) {
    return false;
  }
  const std::string name = host.substr(0, nameEnd);
  return name == "127.0.0.1" || name == "localhost" || name == "[::1]";
}

std::string decodedPath(SoupServerMessage* msg) {
  std::string path = g_uri_get_path(soup_server_message_get_uri(msg));
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  gchar* decoded = g_uri_unescape_string(path.c_str(), nullptr);
  if (decoded == nullptr) return path;
  std::string out = decoded;
  g_free(decoded);
  return out;
}

Reply busy() { return Reply::failure(errorid::kServerError, "the service is busy, try again", 503); }

}  // namespace

// A request's body as it arrives, and its share of the bytes in flight: attached to the
// message, so the share is given back however the message ends.
struct ServiceServer::Intake {
  std::shared_ptr<Budget> budget;
  std::size_t cap = 0;
  std::string body;
  std::size_t reserved = 0;
  bool refused = false;

  Intake(std::shared_ptr<Budget> b, std::size_t c) : budget(std::move(b)), cap(c) {}
  Intake(const Intake&) = delete;
  Intake& operator=(const Intake&) = delete;
  ~Intake() {
    budget->inFlight -= reserved;
    // glibc keeps freed heap for later; a large body's would stay with the process.
    if (reserved >= kTrimAfterBytes) {
      std::string().swap(body);
      malloc_trim(0);
    }
  }
};

// A request answered on the hash pool: the reply comes back to the main context.
struct ServiceServer::Pending {
  std::shared_ptr<ServiceServer*> server;
  SoupServerMessage* msg;  // own reference, let go on the main context
  Request request;
  Reply reply;
  std::atomic<bool> gone = false;  // the client left while the job waited or ran
  gulong watch = 0;                // the "disconnected" handler that sets it
  GSocket* socket = nullptr;       // own reference; what a queued job looks at for the client

  ~Pending() {
    if (watch != 0) g_signal_handler_disconnect(msg, watch);
    if (socket != nullptr) g_object_unref(socket);
    g_object_unref(msg);
  }
};

ServiceServer::ServiceServer(CloudService& service, ServerLimits limits)
    : service_(service), limits_(limits), self_(std::make_shared<ServiceServer*>(this)) {
  context_ = g_main_context_ref_thread_default();
  server_ = soup_server_new("server-header", "moravin-service", "raw-paths", TRUE, nullptr);
  g_signal_connect(server_, "request-started", G_CALLBACK(&ServiceServer::onStarted), this);
  g_signal_connect(server_, "request-finished", G_CALLBACK(+[](SoupServer*, SoupServerMessage* msg, gpointer self) {
                     // A kept-alive connection waits for its next request as for its first.
                     auto* server = static_cast<ServiceServer*>(self);
                     server->setDeadline(msg, server->limits_.headersTimeout);
                   }),
                   this);
  soup_server_add_handler(server_, nullptr, &ServiceServer::onRequest, this, nullptr);
  // The plain handler of "/ws" runs first: an upgrade without a session is refused there.
  soup_server_add_handler(server_, "/ws", &ServiceServer::onRequest, this, nullptr);
  soup_server_add_websocket_handler(server_, "/ws", nullptr, nullptr, &ServiceServer::onSocket, this, nullptr);
  service_.sync().onChange([this](const std::string& mid, const std::string& kind, std::int64_t time,
                                  const std::string&) {
    push(mid, nlohmann::ordered_json{{kind, std::to_string(time)}}.dump());
  });
  // Sessions end on other threads too (a password change is answered on the hash pool):
  // the sockets are closed on this server's context.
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
  pool_ = std::make_unique<HashPool>();
}

ServiceServer::~ServiceServer() {
  *self_ = nullptr;
  pool_.reset();  // the running hashes end; their answers find the server gone
  service_.sync().onChange(nullptr);
  service_.accounts().onSessionsEnded(nullptr);
  *alive_ = false;
  for (GSource* source : {acceptSource_, retryAccept_, sweep_}) {
    if (source != nullptr) {
      g_source_destroy(source);
      g_source_unref(source);
    }
  }
  for (Peer& peer : peers_) {
    g_signal_handlers_disconnect_by_data(peer.connection, this);
    if (soup_websocket_connection_get_state(peer.connection) == SOUP_WEBSOCKET_STATE_OPEN) {
      soup_websocket_connection_close(peer.connection, SOUP_WEBSOCKET_CLOSE_GOING_AWAY, nullptr);
    }
    g_object_unref(peer.connection);
  }
  soup_server_disconnect(server_);
  g_object_unref(server_);
  for (const auto& [socket, connection] : connections_) g_object_weak_unref(G_OBJECT(socket), &onGone, this);
  if (listener_ != nullptr) {
    g_socket_close(listener_, nullptr);
    g_object_unref(listener_);
  }
  g_main_context_unref(context_);
}

bool ServiceServer::listen(int port, std::string& error) {
  if (limits_.maxConnections == 0) {
    rlimit limit{};
    const rlim_t soft = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    const rlim_t spare = soft > ServerLimits::kReservedDescriptors ? soft - ServerLimits::kReservedDescriptors : 16;
    limits_.maxConnections =
        std::clamp<std::size_t>(static_cast<std::size_t>(spare / 2), 8, ServerLimits::kMaxConnections);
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

std::string ServiceServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

std::size_t ServiceServer::bodyCap(const std::string& path) {
  for (const auto& [method, route] : SyncProtocol::routes()) {
    if (route == path) return CloudService::kMaxBody;
  }
  return kSmallBody;
}

GSource* ServiceServer::attach(GSource* source, GSourceFunc callback) {
  g_source_set_callback(source, callback, this, nullptr);
  g_source_attach(source, context_);
  return source;
}

void ServiceServer::startAccepting() {
  acceptSource_ = attach(g_socket_create_source(listener_, G_IO_IN, nullptr),
                         reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(&ServiceServer::onAcceptable)));
}

gboolean ServiceServer::onAcceptable(GSocket*, GIOCondition, gpointer self) {
  auto* server = static_cast<ServiceServer*>(self);
  for (int i = 0; i < kAcceptsPerTurn; ++i) {
    GError* failure = nullptr;
    GSocket* client = g_socket_accept(server->listener_, nullptr, &failure);
    if (client == nullptr) {
      const bool drained = g_error_matches(failure, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
      if (!drained) {
        // Out of descriptors (or memory): the waiting connection stays queued and the
        // listener readable, so wait for clients to leave instead of spinning on it.
        if (!server->acceptFailing_) {
          g_printerr("moravin-service: cannot accept a connection (%s); trying again shortly\n", failure->message);
        }
        server->acceptFailing_ = true;
        g_source_unref(server->acceptSource_);
        server->acceptSource_ = nullptr;
        server->retryAccept_ = server->attach(g_timeout_source_new(kAcceptRetryMs), [](gpointer self) -> gboolean {
          auto* server = static_cast<ServiceServer*>(self);
          g_source_unref(server->retryAccept_);
          server->retryAccept_ = nullptr;
          server->startAccepting();
          return G_SOURCE_REMOVE;
        });
      }
      g_error_free(failure);
      return drained ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    }
    server->acceptFailing_ = false;
    if (server->connections_.size() >= server->limits_.maxConnections) {
      g_socket_close(client, nullptr);  // full: a quick end instead of a wait in the queue
    } else {
      server->adopt(client);
    }
    g_object_unref(client);
  }
  return G_SOURCE_CONTINUE;
}

void ServiceServer::adopt(GSocket* client) {
  GSocketAddress* local = g_socket_get_local_address(client, nullptr);
  GSocketAddress* remote = g_socket_get_remote_address(client, nullptr);
  Connection& connection = connections_[client];
  connection.deadline = microsFromNow(limits_.headersTimeout);
  connection.peer = peerName(remote);
  if (!connection.peer.empty()) byPeer_[connection.peer] = client;
  g_object_weak_ref(G_OBJECT(client), &onGone, this);
  GSocketConnection* stream = g_socket_connection_factory_create_connection(client);
  GError* failure = nullptr;
  if (!soup_server_accept_iostream(server_, G_IO_STREAM(stream), local, remote, &failure)) {
    g_printerr("moravin-service: cannot take a connection: %s\n", failure->message);
    g_error_free(failure);
  }
  if (local != nullptr) g_object_unref(local);
  if (remote != nullptr) g_object_unref(remote);
  g_object_unref(stream);
  if (sweep_ == nullptr) sweep_ = attach(g_timeout_source_new(kSweepMs), &ServiceServer::onSweep);
}

void ServiceServer::onGone(gpointer self, GObject* socket) {
  auto* server = static_cast<ServiceServer*>(self);
  const auto it = server->connections_.find(reinterpret_cast<GSocket*>(socket));
  if (it == server->connections_.end()) return;
  if (const auto peer = server->byPeer_.find(it->second.peer); peer != server->byPeer_.end() && peer->second == it->first) {
    server->byPeer_.erase(peer);
  }
  server->connections_.erase(it);
}

gboolean ServiceServer::onSweep(gpointer self) {
  auto* server = static_cast<ServiceServer*>(self);
  const gint64 now = g_get_monotonic_time();
  for (auto& [socket, connection] : server->connections_) {
    if (connection.deadline == 0 || now < connection.deadline) continue;
    // Its reads and writes end at once; libsoup then closes it as any connection that ended.
    connection.deadline = 0;
    g_socket_shutdown(socket, TRUE, TRUE, nullptr);
  }
  if (!server->connections_.empty()) return G_SOURCE_CONTINUE;
  g_source_unref(server->sweep_);
  server->sweep_ = nullptr;
  return G_SOURCE_REMOVE;
}

GSocket* ServiceServer::socketOf(SoupServerMessage* msg) const {
  if (GSocket* socket = soup_server_message_get_socket(msg); socket != nullptr) {
    return connections_.contains(socket) ? socket : nullptr;
  }
  const auto it = byPeer_.find(peerName(soup_server_message_get_remote_address(msg)));
  return it != byPeer_.end() ? it->second : nullptr;
}

void ServiceServer::setDeadline(SoupServerMessage* msg, std::chrono::milliseconds after) {
  GSocket* socket = socketOf(msg);
  if (socket == nullptr) return;
  Connection& connection = connections_[socket];
  if (!connection.socket) connection.deadline = after.count() > 0 ? microsFromNow(after) : 0;
}

void ServiceServer::refuse(SoupServerMessage* msg, const Reply& reply) {
  if (auto* intake = static_cast<Intake*>(g_object_get_data(G_OBJECT(msg), kIntakeKey)); intake != nullptr) {
    intake->refused = true;
  }
  GSocket* socket = socketOf(msg);
  if (socket == nullptr) {
    // Not a connection of ours (none is): the answer waits for the body.
    respond(msg, reply);
    return;
  }
  // libsoup answers only after the whole body was read: the answer goes out on the raw
  // connection instead, which then ends without reading the rest.
  std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                     soup_status_get_phrase(static_cast<guint>(reply.status)) +
                     "\r\nServer: moravin-service\r\nContent-Type: " + reply.contentType +
                     "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" +
                     reply.body;
  (void)g_socket_send_with_blocking(socket, text.data(), text.size(), FALSE, nullptr, nullptr);  // best effort
  // libsoup reads the end of input and closes; closed with a reset, not a goodbye that
  // leaves a sender stuck on a window that never opens again until the system's time-out.
  const linger reset{1, 0};
  (void)::setsockopt(g_socket_get_fd(socket), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  g_socket_shutdown(socket, TRUE, FALSE, nullptr);
  connections_[socket].deadline = 0;
  g_printerr("moravin-service: refused a request from its headers (%d)\n", reply.status);
}

void ServiceServer::onStarted(SoupServer*, SoupServerMessage* msg, gpointer self) {
  auto* server = static_cast<ServiceServer*>(self);
  server->setDeadline(msg, server->limits_.headersTimeout);
  g_signal_connect(msg, "got-headers", G_CALLBACK(+[](SoupServerMessage* msg, gpointer self) {
                     try {
                       static_cast<ServiceServer*>(self)->onHeaders(msg);
                     } catch (const std::exception&) {
                       static_cast<ServiceServer*>(self)->refuse(msg, busy());
                     }
                   }),
                   self);
  g_signal_connect(msg, "got-chunk", G_CALLBACK(+[](SoupServerMessage* msg, GBytes* chunk, gpointer self) {
                     try {
                       static_cast<ServiceServer*>(self)->onChunk(msg, chunk);
                     } catch (const std::exception&) {
                       static_cast<ServiceServer*>(self)->refuse(msg, busy());
                     }
                   }),
                   self);
  g_signal_connect(msg, "got-body", G_CALLBACK(+[](SoupServerMessage* msg, gpointer self) {
                     auto* server = static_cast<ServiceServer*>(self);
                     server->setDeadline(msg, server->limits_.answerTimeout);
                   }),
                   self);
}

void ServiceServer::onHeaders(SoupServerMessage* msg) {
  auto* intake = new Intake(budget_, bodyCap(decodedPath(msg)));
  g_object_set_data_full(G_OBJECT(msg), kIntakeKey, intake, [](gpointer p) { delete static_cast<Intake*>(p); });
  setDeadline(msg, limits_.bodyTimeout);
  // The body is kept here, in one piece, instead of in libsoup's chunks and a flattened copy.
  soup_message_body_set_accumulate(soup_server_message_get_request_body(msg), FALSE);
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
  if (soup_message_headers_get_encoding(headers) != SOUP_ENCODING_CONTENT_LENGTH) return;  // counted as it comes
  const goffset length = soup_message_headers_get_content_length(headers);
  if (length < 0 || static_cast<std::size_t>(length) > intake->cap) {
    refuse(msg, Reply::failure(errorid::kTooLarge, "the body is too large", 413));
    return;
  }
  const auto size = static_cast<std::size_t>(length);
  if (budget_->inFlight + size > limits_.maxBodyBytesInFlight) {
    refuse(msg, busy());
    return;
  }
  intake->reserved = size;
  budget_->inFlight += size;
  intake->body.reserve(size);
}

void ServiceServer::onChunk(SoupServerMessage* msg, GBytes* chunk) {
  auto* intake = static_cast<Intake*>(g_object_get_data(G_OBJECT(msg), kIntakeKey));
  if (intake == nullptr || intake->refused) return;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(chunk, &size));
  const std::size_t total = intake->body.size() + size;
  if (total > intake->cap) {
    refuse(msg, Reply::failure(errorid::kTooLarge, "the body is too large", 413));
    return;
  }
  if (total > intake->reserved) {
    const std::size_t more = total - intake->reserved;
    if (budget_->inFlight + more > limits_.maxBodyBytesInFlight) {
      refuse(msg, busy());
      return;
    }
    budget_->inFlight += more;
    intake->reserved = total;
  }
  intake->body.append(data, size);
}

void ServiceServer::onRequest(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer self) {
  try {
    static_cast<ServiceServer*>(self)->answer(msg, path);
  } catch (const std::exception& e) {
    // One request must not end the service: out of memory, a library's surprise.
    g_printerr("moravin-service: a request failed: %s\n", e.what());
    if (soup_server_message_get_status(msg) == 0) {
      respond(msg, Reply::failure(errorid::kServerError, "the service failed", 500));
    }
  }
}

void ServiceServer::answer(SoupServerMessage* msg, const char* path) {
  if (soup_server_message_get_status(msg) != 0) return;  // refused while its headers came
  Request request = requestOf(msg, path);
  request.peer = soup_server_message_get_remote_host(msg) != nullptr ? soup_server_message_get_remote_host(msg) : "";
  if (auto* intake = static_cast<Intake*>(g_object_get_data(G_OBJECT(msg), kIntakeKey)); intake != nullptr) {
    if (intake->refused) return;
    request.body = std::move(intake->body);
  }
  // HTTP/1.0 may leave the host out; a browser never does.
  if (!loopbackHost(request.header("host").value_or("127.0.0.1"))) {
    respond(msg, Reply::failure(errorid::kForbidden, "the service answers only this machine's own names", 403));
    return;
  }
  if (request.path == "ws") {
    // A browser page names itself; the program's own client does not.
    if (request.header("origin")) {
      respond(msg, Reply::failure(errorid::kForbidden, "no socket for a web page", 403));
      return;
    }
    // A notification socket needs a session; a sign-in relay needs its key, as text.
    const bool relay = request.queryValue("ac").value_or("") == "login";
    const std::string key = request.queryValue("cid").value_or("");
    if (relay && (key.size() > kMaxRelayKey || !g_utf8_validate(key.data(), static_cast<gssize>(key.size()), nullptr))) {
      respond(msg, Reply::failure(errorid::kBadRequest, "the sign-in key is not text", 400));
      return;
    }
    if (relay ? key.empty() : !service_.accounts().accountOf(request.header("cookie").value_or(""))) {
      respond(msg, Reply::failure(errorid::kTokenInvalid, "token invalid", 401));
      return;
    }
    std::size_t sockets = 0;
    std::size_t relays = 0;
    for (const auto& [socket, connection] : connections_) {
      sockets += connection.socket ? 1 : 0;
      relays += connection.socket && connection.relay ? 1 : 0;
    }
    // Half of the connections stay for plain requests.
    if (sockets >= limits_.maxConnections / 2 || (relay && relays >= limits_.maxRelaySockets)) respond(msg, busy());
    return;  // no status set: the upgrade goes on
  }
  if (service_.accounts().hashes(request)) {
    auto* pending = new Pending{self_, SOUP_SERVER_MESSAGE(g_object_ref(msg)), std::move(request), {}};
    if (GSocket* socket = socketOf(msg); socket != nullptr) pending->socket = G_SOCKET(g_object_ref(socket));
    // A job the pool never runs (it stops first) frees its request where the pool is
    // destroyed; a job that runs hands it over to the main context.
    auto held = std::make_shared<std::unique_ptr<Pending>>(pending);
    CloudService* service = &service_;
    GMainContext* context = context_;
    std::function<void()> job = [held, service, context] {
      Pending* pending = held->release();
      try {
        // A client that left while its job waited costs no hash: a flood that gives up
        // does not keep the pool busy after it. The answer still goes, so libsoup finds
        // the connection closed and lets it go.
        if (pending->gone || clientLeft(pending->socket)) {
          pending->reply = Reply::failure(errorid::kBadRequest, "the client left before its answer", 400);
        } else {
          pending->reply = service->handle(pending->request);
        }
      } catch (const std::exception&) {
        pending->reply = Reply::failure(errorid::kServerError, "the service failed", 500);
      }
      // A source of its own: invoking on a context no thread holds would run it here.
      GSource* source = g_idle_source_new();
      g_source_set_callback(source, &ServiceServer::onAnswered, pending, nullptr);
      g_source_attach(source, context);
      g_source_unref(source);
    };
    if (!pool_->submit(job)) {
      respond(msg, busy());  // the job, and with it the request, goes with this scope
      return;
    }
    soup_server_message_pause(msg);
    pending->watch = g_signal_connect(msg, "disconnected", G_CALLBACK(+[](SoupServerMessage*, gpointer p) {
                                        static_cast<Pending*>(p)->gone = true;
                                      }),
                                      pending);
    return;
  }
  Reply reply = service_.handle(request);
  g_printerr("moravin-service: %s %s %d\n", logText(request.method).c_str(), logText(request.path).c_str(), reply.status);
  respond(msg, reply);
}

gboolean ServiceServer::onAnswered(gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  // The server went (and so did the connection), or the client did: nobody to answer.
  if (*pending->server == nullptr || pending->gone) return G_SOURCE_REMOVE;
  g_printerr("moravin-service: %s %s %d\n", logText(pending->request.method).c_str(),
             logText(pending->request.path).c_str(), pending->reply.status);
  respond(pending->msg, pending->reply);
  soup_server_message_unpause(pending->msg);
  return G_SOURCE_REMOVE;
}

void ServiceServer::onSocket(SoupServer*, SoupServerMessage* msg, const char*, SoupWebsocketConnection* connection,
                             gpointer self) {
  try {
    static_cast<ServiceServer*>(self)->greet(msg, connection);
  } catch (const std::exception& e) {
    g_printerr("moravin-service: a socket failed: %s\n", e.what());
    soup_websocket_connection_close(connection, SOUP_WEBSOCKET_CLOSE_SERVER_ERROR, nullptr);
  }
}

void ServiceServer::greet(SoupServerMessage* msg, SoupWebsocketConnection* connection) {
  const Request request = requestOf(msg, "/ws");
  const bool relay = request.queryValue("ac").value_or("") == "login";
  const std::string mid =
      relay ? "" : service_.accounts().accountOf(request.header("cookie").value_or("")).value_or("");
  // The upgraded connection lives on as a socket: no request deadlines from now on.
  GIOStream* stream = soup_websocket_connection_get_io_stream(connection);
  if (G_IS_SOCKET_CONNECTION(stream)) {
    GSocket* socket = g_socket_connection_get_socket(G_SOCKET_CONNECTION(stream));
    if (auto it = connections_.find(socket); it != connections_.end()) {
      it->second.socket = true;
      it->second.relay = relay;
      it->second.deadline = relay ? microsFromNow(limits_.relayLifetime) : 0;
    }
  }
  peers_.push_back(Peer{SOUP_WEBSOCKET_CONNECTION(g_object_ref(connection)), mid,
                        relay ? "" : ServiceStore::sessionKey(request.header("cookie").value_or(""))});
  g_signal_connect(connection, "closed", G_CALLBACK(+[](SoupWebsocketConnection* c, gpointer self) {
                     static_cast<ServiceServer*>(self)->forget(c);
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


}  // namespace moravin::service
