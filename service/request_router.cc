#include "service/request_router.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <string>

#include "service/log_text.h"
#include "service/soup_bridge.h"

namespace moravin::service {
namespace {

constexpr std::size_t kMaxRelayKey = 256;
// An upload body this small names a few records at most (a day's line is some 100 bytes
// on the wire): it goes by the small uploads' lane. A page of a sync run's many records,
// whose merges may take seconds, is larger.
constexpr std::size_t kSmallUpload = 4u << 10;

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

// Whether the client on `socket` has closed its side (read from any thread: a socket
// closed here meanwhile reads as gone, which it is).
bool clientLeft(GSocket* socket) {
  if (socket == nullptr) return false;
  char byte = 0;
  const gssize got = ::recv(g_socket_get_fd(socket), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// Runs `work` on `pool`'s threads and waits for it, passing on what it threw; on the
// calling thread when the pool takes no more.
void runOn(HashPool& pool, const std::function<void()>& work) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> ended = done->get_future();
  std::function<void()> job = [done, &work] {
    try {
      work();
      done->set_value();
    } catch (...) {
      done->set_exception(std::current_exception());
    }
  };
  if (!pool.submit(job)) {
    work();
    return;
  }
  ended.get();  // a job the pool dropped unrun (it ended first) throws as a broken promise
}

// The GET routes that change something: a page's <img> must not send a code or sign out.
bool changingGet(const std::string& path) {
  return path == "api/email/app/register/code" || path == "api/email/app/retrievepwd/code" ||
         path == "api/users/account/logout" || path.rfind("api/user/offline/", 0) == 0;
}

}  // namespace

std::optional<Reply> RequestRouter::pageRefusal(const std::string& method, const std::string& path,
                                                SoupMessageHeaders* headers) {
  // A browser names the page's origin on every cross-origin request but a plain GET, and
  // tells where a fetch came from; the program's client sends neither.
  const char* site = soup_message_headers_get_one(headers, "Sec-Fetch-Site");
  if (soup_message_headers_get_one(headers, "Origin") != nullptr || (site != nullptr && g_ascii_strcasecmp(site, "none") != 0)) {
    return Reply::failure(errorid::kForbidden, "no requests from web pages", 403);
  }
  const bool client = soup_message_headers_get_one(headers, kClientHeader) != nullptr;
  if (method == "GET" && changingGet(path) && !client) {
    return Reply::failure(errorid::kForbidden, "no requests from web pages", 403);
  }
  // A form or a no-cors fetch can post text, a form's fields or files, never JSON. The
  // program's own multipart uploads carry its header.
  const char* type = soup_message_headers_get_content_type(headers, nullptr);
  if (method == "POST" && !client && (type == nullptr || g_ascii_strcasecmp(type, "application/json") != 0)) {
    return Reply::failure(errorid::kBadRequest, "the body must be JSON", 415);
  }
  return std::nullopt;
}

// A request answered on the hash pool: the reply comes back to the main context.
struct RequestRouter::Pending {
  std::shared_ptr<RequestRouter*> router;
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

RequestRouter::RequestRouter(CloudService& service, BodyIntake& intake, ConnectionTable& connections,
                             const ServerLimits& limits, GMainContext* context)
    : service_(service),
      intake_(intake),
      connections_(connections),
      limits_(limits),
      context_(g_main_context_ref(context)),
      self_(std::make_shared<RequestRouter*>(this)),
      pool_(std::make_unique<HashPool>()),
      uploads_(std::make_unique<HashPool>(HashPool::kThreads, HashPool::kMaxQueued, HashPool::Priority::normal)),
      smallUploads_(std::make_unique<HashPool>(HashPool::kThreads, HashPool::kMaxQueued, HashPool::Priority::normal)),
      merges_(std::make_unique<HashPool>()),
      reads_(std::make_unique<HashPool>(ServiceStore::kReaders, HashPool::kMaxQueued, HashPool::Priority::normal)),
      shortReads_(
          std::make_unique<HashPool>(ServiceStore::kShortReaders, HashPool::kMaxQueued, HashPool::Priority::normal)) {
  service_.sync().mergeOn([merges = merges_.get()](const std::function<void()>& work) { runOn(*merges, work); });
}

RequestRouter::~RequestRouter() {
  *self_ = nullptr;
  pool_.reset();
  reads_.reset();
  shortReads_.reset();
  uploads_.reset();  // before the merges they may be waiting for
  smallUploads_.reset();
  service_.sync().mergeOn(nullptr);
  merges_.reset();
  g_main_context_unref(context_);
}

void RequestRouter::onRequest(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer self) {
  try {
    static_cast<RequestRouter*>(self)->answer(msg, path);
  } catch (const std::exception& e) {
    // One request must not end the service: out of memory, a library's surprise.
    g_printerr("moravin-service: a request failed: %s\n", e.what());
    if (soup_server_message_get_status(msg) == 0) {
      respond(msg, Reply::failure(errorid::kServerError, "the service failed", 500));
    }
  }
}

void RequestRouter::answer(SoupServerMessage* msg, const char* path) {
  if (soup_server_message_get_status(msg) != 0) return;  // refused while its headers came
  Request request = requestOf(msg, path);
  request.peer = soup_server_message_get_remote_host(msg) != nullptr ? soup_server_message_get_remote_host(msg) : "";
  if (!intake_.take(msg, request.body)) return;
  // HTTP/1.0 may leave the host out; a browser never does.
  if (!loopbackHost(request.header("host").value_or("127.0.0.1"))) {
    respond(msg, Reply::failure(errorid::kForbidden, "the service answers only this machine's own names", 403));
    return;
  }
  if (request.path == "ws") {
    // A notification socket needs a session; a sign-in relay needs its key, as text.
    const bool relay = request.queryValue("ac").value_or("") == "login";
    const std::string key = request.queryValue("cid").value_or("");
    if (relay && (key.empty() || key.size() > kMaxRelayKey ||
                  !g_utf8_validate(key.data(), static_cast<gssize>(key.size()), nullptr))) {
      respond(msg, Reply::failure(errorid::kBadRequest, "the sign-in key is missing or not text", 400));
      return;
    }
    // Unauthorised says one thing only, which the program reads from the refused upgrade
    // as its sign-out: the cookie names no session, or one that has ended.
    if (!relay && !service_.accounts().accountOf(request.header("cookie").value_or(""))) {
      respond(msg, Reply::failure(errorid::kTokenInvalid, "token invalid", 401));
      return;
    }
    // Half of the connections stay for plain requests.
    if (connections_.sockets() >= limits_.maxConnections / 2 ||
        (relay && connections_.relays() >= limits_.maxRelaySockets)) {
      respond(msg, busy());
    }
    return;  // no status set: the upgrade goes on
  }
  // A sign-in waits on its password hash, an upload on its merge, a read on its rows:
  // each is answered from threads of their own, each kind from its own pool, so none
  // holds up the rest.
  const std::optional<ServiceStore::Lane> read = SyncProtocol::readLane(request);
  HashPool* pool = service_.accounts().hashes(request) ? pool_.get()
                   : SyncProtocol::isUpload(request) ? (request.body.size() <= kSmallUpload ? smallUploads_.get()
                                                                                              : uploads_.get())
                   : read ? (*read == ServiceStore::Lane::short_reads ? shortReads_.get() : reads_.get())
                          : nullptr;
  if (pool != nullptr) {
    auto* pending = new Pending{self_, SOUP_SERVER_MESSAGE(g_object_ref(msg)), std::move(request), {}};
    if (GSocket* socket = connections_.socketOf(msg); socket != nullptr) pending->socket = G_SOCKET(g_object_ref(socket));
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
      // A source of its own: invoking on a context no thread holds would run it here. At
      // the loop's normal priority, beside the requests it serves: an idle one would wait
      // for a moment without them, which clients that keep the loop busy never leave.
      GSource* source = g_idle_source_new();
      g_source_set_priority(source, G_PRIORITY_DEFAULT);
      g_source_set_callback(source, &RequestRouter::onAnswered, pending, nullptr);
      g_source_attach(source, context);
      g_source_unref(source);
    };
    if (!pool->submit(job)) {
      respond(msg, busy());  // the job, and with it the request, goes with this scope
      return;
    }
    // The pool has it: what it does (an upload it stores) is answered however long that
    // takes. The client's leaving is still seen; the pool's queue bounds how many wait.
    connections_.setDeadline(msg, std::chrono::milliseconds(0));
    soup_server_message_pause(msg);
    pending->watch = g_signal_connect(msg, "disconnected", G_CALLBACK(+[](SoupServerMessage*, gpointer p) {
                                        static_cast<Pending*>(p)->gone = true;
                                      }),
                                      pending);
    return;
  }
  Reply reply = service_.handle(request);
  g_printerr("moravin-service: %s %s %d\n", logText(request.method).c_str(), logText(request.path).c_str(), reply.status);
  respond(msg, std::move(reply));
}

gboolean RequestRouter::onAnswered(gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  // The router went (and so did the connection), or the client did: nobody to answer.
  RequestRouter* router = *pending->router;
  if (router == nullptr || pending->gone) return G_SOURCE_REMOVE;
  // A client that does not read its answer is let go as any other.
  router->connections_.setDeadline(pending->msg, router->limits_.answerTimeout);
  g_printerr("moravin-service: %s %s %d\n", logText(pending->request.method).c_str(),
             logText(pending->request.path).c_str(), pending->reply.status);
  respond(pending->msg, std::move(pending->reply));
  soup_server_message_unpause(pending->msg);
  return G_SOURCE_REMOVE;
}

}  // namespace moravin::service
