/*
 * Wires a libsoup server to the parts that do its work and gives them one main context to run on.
 * A request's signals come in order: its start sets a deadline, its headers are checked and its
 * body chunks counted by the intake, its full arrival sets the answer's deadline, and then the
 * router's handler takes it. Changes and ended sessions reported by the service on other threads
 * are queued to that context, where the socket peers act on them. The service must outlive the
 * server, whose destructor takes its hooks off it.
 */
#include "service/service_server.h"

#include <exception>

#include "service/soup_bridge.h"

namespace moravin::service {

ServiceServer::ServiceServer(CloudService& service, ServerLimits limits) : service_(service), limits_(limits) {
  context_ = g_main_context_ref_thread_default();
  // With raw paths libsoup leaves percent-escapes in the path, so code that compares paths has to
  // decode them first, as the header check below does with decodedPath().
  server_ = soup_server_new("server-header", "moravin-service", "raw-paths", TRUE, nullptr);
  connections_ = std::make_unique<ConnectionTable>(context_);
  // The parts are given the member limits_, not the parameter: the router keeps a reference to it,
  // as it does to the intake and the connection table made before it.
  acceptor_ = std::make_unique<ConnectionAcceptor>(server_, *connections_, context_, limits_);
  intake_ = std::make_unique<BodyIntake>(*connections_, service_, limits_);
  peers_ = std::make_unique<SocketPeers>(service_, *connections_, limits_);
  router_ = std::make_unique<RequestRouter>(service_, *intake_, *connections_, limits_, context_);
  g_signal_connect(server_, "request-started", G_CALLBACK(&ServiceServer::onStarted), this);
  g_signal_connect(server_, "request-read", G_CALLBACK(&ServiceServer::onRead), this);
  soup_server_add_handler(server_, nullptr, &RequestRouter::onRequest, router_.get(), nullptr);
  // The plain handler of "/ws" runs first: an upgrade without a session is refused there.
  soup_server_add_handler(server_, "/ws", &RequestRouter::onRequest, router_.get(), nullptr);
  soup_server_add_websocket_handler(server_, "/ws", nullptr, nullptr, &SocketPeers::onSocket, peers_.get(), nullptr);
  // Changes are made on other threads too (an upload is answered on a pool): they are
  // pushed from this server's context.
  service_.sync().onChange([this, alive = alive_](const std::string& mid, const std::string& kind, std::int64_t time,
                                                  const std::string&) {
    // The call owns copies of its strings, since it may run after the hook's arguments are gone.
    struct Call {
      std::shared_ptr<bool> alive;
      ServiceServer* server;
      std::string mid;
      std::string text;
    };
    // GLib runs the function before returning when the calling thread already owns the context,
    // and queues it otherwise. The text is an object with one member and the time as a string:
    // kind "note" at time 42 gives {"note":"42"}.
    g_main_context_invoke_full(
        context_, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* call = static_cast<Call*>(data);
          // The flag is read before the server pointer is used, because a queued call can outlive
          // the server; the shared pointer keeps the flag itself alive.
          if (*call->alive) call->server->push(call->mid, call->text);
          return G_SOURCE_REMOVE;
        },
        new Call{alive, this, mid, nlohmann::ordered_json{{kind, std::to_string(time)}}.dump()},
        [](gpointer data) { delete static_cast<Call*>(data); });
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
}

ServiceServer::~ServiceServer() {
  // The pools go before the hooks are cleared, as their last work may still report changes. Calls
  // queued by then find alive_ false, do nothing and are still freed.
  router_.reset();  // the running hashes end; their answers find the router gone
  service_.sync().onChange(nullptr);
  service_.accounts().onSessionsEnded(nullptr);
  *alive_ = false;
  acceptor_.reset();
  peers_.reset();
  soup_server_disconnect(server_);
  g_object_unref(server_);
  intake_.reset();
  // Goes after the router, peers, acceptor and intake, which were all built on this table.
  connections_.reset();
  g_main_context_unref(context_);
}

bool ServiceServer::listen(int port, std::string& error) { return acceptor_->listen(port, error); }

std::string ServiceServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port()) + "/"; }

int ServiceServer::port() const { return acceptor_->port(); }

std::size_t ServiceServer::push(const std::string& mid, const std::string& text) { return peers_->push(mid, text); }

void ServiceServer::closeSessions(const std::vector<std::string>& keys) { peers_->closeSessions(keys); }

void ServiceServer::onStarted(SoupServer*, SoupServerMessage* msg, gpointer self) {
  auto* server = static_cast<ServiceServer*>(self);
  server->connections_->setDeadline(msg, server->limits_.headersTimeout);
  // The unary plus turns the lambda into a plain function pointer, which G_CALLBACK can cast.
  g_signal_connect(msg, "got-headers", G_CALLBACK(+[](SoupServerMessage* msg, gpointer self) {
                     auto* server = static_cast<ServiceServer*>(self);
                     // An exception must not unwind through libsoup's C frames, so it becomes a
                     // "busy" refusal here.
                     try {
                       server->connections_->headersCame(msg);
                       // One request per connection: it ends after the answer, and says so.
                       if (soup_message_headers_get_one(soup_server_message_get_request_headers(msg), "Upgrade") ==
                           nullptr) {
                         // An upgrade is left out because its handshake answer needs "Connection:
                         // Upgrade".
                         soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Connection",
                                                      "close");
                       }
                       // Before its body is read, and so before it is parsed, counted or logged.
                       if (const auto refusal = RequestRouter::pageRefusal(soup_server_message_get_method(msg),
                                                                           decodedPath(msg),
                                                                           soup_server_message_get_request_headers(msg))) {
                         server->intake_->refuse(msg, *refusal);
                         return;
                       }
                       server->intake_->onHeaders(msg);
                     } catch (const std::exception&) {
                       server->intake_->refuse(msg, busy());
                     }
                   }),
                   self);
  g_signal_connect(msg, "got-chunk", G_CALLBACK(+[](SoupServerMessage* msg, GBytes* chunk, gpointer self) {
                     auto* server = static_cast<ServiceServer*>(self);
                     try {
                       server->intake_->onChunk(msg, chunk);
                     } catch (const std::exception&) {
                       server->intake_->refuse(msg, busy());
                     }
                   }),
                   self);
}

void ServiceServer::onRead(SoupServer*, SoupServerMessage* msg, gpointer self) {
  // Before the handler, which may hand the request to a pool and take its deadline off.
  auto* server = static_cast<ServiceServer*>(self);
  server->connections_->bodyCame(msg);
  // Replaces the deadline for reading the request, so a slow upload does not shorten the time its
  // answer has.
  server->connections_->setDeadline(msg, server->limits_.answerTimeout);
}

}  // namespace moravin::service
