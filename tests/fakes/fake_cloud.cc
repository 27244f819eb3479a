/*
 * Runs a libsoup server on its own thread so tests can script a service's answers and failures and
 * read back what clients sent. The constructor starts the thread and blocks until run() reports a
 * port or an error; stop() ends the loop and joins. A request goes through handle(), which records
 * it, picks a fault and a handler, then answers it, drops it or parks it as a Held. Tests reach
 * the shared maps and lists under one mutex, while sockets and held requests belong to the server
 * thread and are reached by jobs queued on its main context.
 */
#include "fakes/fake_cloud.h"

#include <glib.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "service/soup_bridge.h"

namespace moravin::test {
struct FakeCloud::Impl {
  // A stored remaining is positive and counts down per faulted request, or negative and never runs
  // out; fault() erases the entry instead of storing zero.
  struct FaultEntry {
    Fault fault;
    int remaining;
  };
  // A request held back by a delay fault.
  struct Held {
    Impl* impl;
    SoupServerMessage* message;  // own reference
    FakeReply reply;
    bool drop;
    bool cut;  // with drop: a piece of a status line first
    GSource* source = nullptr;  // none while held until released
    std::string path;
  };

  // Released before a handler or greeting runs and before waiting for the server thread, so that
  // code may call back into functions that lock.
  mutable std::mutex mutex;
  std::map<std::pair<std::string, std::string>, Handler> handlers;  // (method, path)
  std::map<std::string, FaultEntry> faults;
  std::vector<FakeRequest> requests;

  // Touched only on the server thread (after start-up).
  GMainContext* context = nullptr;
  // Set by stop(); the server thread iterates its context until it sees it.
  std::atomic<bool> stopping{false};
  SoupServer* server = nullptr;
  // Owns each Held until release() or the end of run() deletes it. Both hold and delay faults land
  // here; a null source tells them apart.
  std::set<Held*> held;
  // One entry per request under a hold fault, so two parked on the same path count as two. Delayed
  // requests are not listed.
  std::multiset<std::string> waitingPaths;  // guarded by mutex
  std::thread thread;
  int port = 0;
  Options options;

  // The "/ws" side. Peers are touched only on the server thread; the counts and frames
  // are guarded by mutex.
  struct WsPeer {
    SoupWebsocketConnection* connection;  // own reference
    std::vector<std::pair<std::string, std::string>> query;
  };
  std::vector<WsPeer> peers;
  std::size_t wsAccepted = 0;
  // Mirrors peers.size() under the mutex, because a test's thread may not read peers itself.
  std::size_t wsOpen = 0;
  std::vector<std::string> wsFrames;
  std::function<std::string(const std::vector<std::pair<std::string, std::string>>&)> wsGreeting;  // guarded

  // Runs `job` on the server thread and waits for it (at once when already there).
  void onServer(const std::function<void()>& job);
  void forgetPeer(SoupWebsocketConnection* connection);
  static void wsOpened(SoupServer* server, SoupServerMessage* msg, const char* path,
                       SoupWebsocketConnection* connection, gpointer data);

  void run(std::promise<int>& ready);
  void stop();
  static void handle(SoupServer* server, SoupServerMessage* msg, const char* path, GHashTable* query, gpointer data);
  static gboolean release(gpointer data);
  static void respond(SoupServerMessage* msg, const FakeReply& reply);
  static void dropConnection(SoupServerMessage* msg, bool cut = false);
};

void FakeCloud::Impl::run(std::promise<int>& ready) {
  context = g_main_context_new();
  // Pushing also acquires the context, which is what onServer() tests for. It has to come before
  // the server listens, because libsoup attaches its sources to the thread-default context.
  g_main_context_push_thread_default(context);
  GError* error = nullptr;
  GTlsCertificate* certificate = nullptr;
  if (!options.tlsCertificateFile.empty()) {
    certificate = g_tls_certificate_new_from_files(options.tlsCertificateFile.c_str(), options.tlsKeyFile.c_str(),
                                                   &error);
    if (certificate == nullptr) {
      // The waiting constructor rethrows this. No server exists yet, so only the context needs
      // undoing.
      ready.set_exception(std::make_exception_ptr(std::runtime_error(error->message)));
      g_error_free(error);
      g_main_context_pop_thread_default(context);
      g_main_context_unref(context);
      return;
    }
  }
  // Raw paths: the handler decodes them itself and records both forms, so a test can
  // tell an encoded "/" inside one segment from a segment boundary.
  server = soup_server_new("server-header", "fake-cloud", "tls-certificate", certificate, "raw-paths", TRUE, nullptr);
  if (certificate != nullptr) g_object_unref(certificate);
  // A null path makes this the default handler, so requests to unknown paths are recorded too.
  soup_server_add_handler(server, nullptr, &Impl::handle, this, nullptr);
  // The plain handler of "/ws" runs first (recording, refusals); a message it leaves
  // without a status goes on to the upgrade.
  soup_server_add_handler(server, "/ws", &Impl::handle, this, nullptr);
  soup_server_add_websocket_handler(server, "/ws", nullptr, nullptr, &Impl::wsOpened, this, nullptr);
  const auto flags = static_cast<SoupServerListenOptions>(
      SOUP_SERVER_LISTEN_IPV4_ONLY | (options.tlsCertificateFile.empty() ? 0 : SOUP_SERVER_LISTEN_HTTPS));
  // Port 0 lets the system choose; the number is read back from the server's URI. A failure goes
  // to the constructor, then falls through to the common clean-up with peers and held still empty.
  if (!soup_server_listen_local(server, 0, flags, &error)) {
    ready.set_exception(std::make_exception_ptr(std::runtime_error(error->message)));
    g_error_free(error);
  } else {
    GSList* uris = soup_server_get_uris(server);
    const int listening = uris != nullptr ? g_uri_get_port(static_cast<GUri*>(uris->data)) : 0;
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    ready.set_value(listening);
    // The flag is read before each blocking iteration, and stop()'s wake-up stays
    // pending until that iteration polls: the thread cannot sleep through a stop,
    // whenever it comes (even before the first iteration).
    while (!stopping.load()) g_main_context_iteration(context, TRUE);
  }

  for (WsPeer& peer : peers) {
    // Disconnecting first keeps a "closed" signal from entering forgetPeer(), which would erase
    // from the vector being walked.
    g_signal_handlers_disconnect_by_data(peer.connection, this);
    if (soup_websocket_connection_get_state(peer.connection) == SOUP_WEBSOCKET_STATE_OPEN) {
      soup_websocket_connection_close(peer.connection, SOUP_WEBSOCKET_CLOSE_GOING_AWAY, nullptr);
    }
    g_object_unref(peer.connection);
  }
  peers.clear();
  for (Held* h : held) {
    // The timer must be destroyed before its Held is deleted, or the draining loop below could
    // fire release() on freed memory.
    if (h->source != nullptr) {
      g_source_destroy(h->source);
      g_source_unref(h->source);
    }
    g_object_unref(h->message);
    delete h;
  }
  held.clear();
  soup_server_disconnect(server);
  g_object_unref(server);
  // Runs what is already pending without blocking, such as an unref put off by forgetPeer(),
  // before the context goes away.
  while (g_main_context_iteration(context, FALSE)) {
  }
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
}

void FakeCloud::Impl::respond(SoupServerMessage* msg, const FakeReply& reply) { service::respond(msg, reply); }

void FakeCloud::Impl::dropConnection(SoupServerMessage* msg, bool cut) {
  // Stealing hands over the stream, so it is closed and unreferenced here and libsoup no longer
  // answers on it.
  GIOStream* stream = soup_server_message_steal_connection(msg);
  if (stream != nullptr) {
    if (cut) {
      static constexpr char kPiece[] = "HTTP/1.1 2";
      // sizeof counts the terminating zero, so 11 - 1 = 10 bytes go out and the line stops inside
      // the status code.
      g_output_stream_write_all(g_io_stream_get_output_stream(stream), kPiece, sizeof kPiece - 1, nullptr, nullptr,
                                nullptr);
    }
    g_io_stream_close(stream, nullptr, nullptr);
    g_object_unref(stream);
  }
}

// Finishes one held request, as the timer callback of a delay or called directly by
// FakeCloud::release(). It must run on the server thread because it changes held, and it frees the
// Held, so callers may not use it afterwards.
gboolean FakeCloud::Impl::release(gpointer data) {
  auto* h = static_cast<Held*>(data);
  h->impl->held.erase(h);
  if (h->drop) {
    dropConnection(h->message, h->cut);
  } else {
    respond(h->message, h->reply);
    // handle() paused the message, so the reply set above goes out only once it is resumed. A
    // dropped one has no connection left to resume.
    soup_server_message_unpause(h->message);
  }
  if (h->source != nullptr) g_source_unref(h->source);
  g_object_unref(h->message);
  delete h;
  return G_SOURCE_REMOVE;
}

void FakeCloud::Impl::handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  FakeRequest request = service::requestOf(msg, path);

  std::optional<Fault> fault;
  Handler handler;
  {
    std::lock_guard lock(impl->mutex);
    // Recording comes first, so requests that are dropped or refused are listed too.
    impl->requests.push_back(request);
    if (auto it = impl->faults.find(request.path); it != impl->faults.end()) {
      // With skip 1 and times 3, request 1 only lowers skip to 0, requests 2 to 4 take the fault
      // as remaining goes 3, 2, 1, 0, and the entry is erased, so request 5 is normal.
      if (it->second.fault.skip > 0) {
        --it->second.fault.skip;
      } else {
        fault = it->second.fault;
        if (it->second.remaining > 0 && --it->second.remaining == 0) impl->faults.erase(it);
      }
    }
    if (auto it = impl->handlers.find({request.method, request.path}); it != impl->handlers.end()) {
      // Copied so that a concurrent off() or on() cannot destroy the handler while this request
      // runs it.
      handler = it->second;
    }
  }

  if (request.path == "ws") {
    if (fault && fault->drop) {
      dropConnection(msg);
      // The connection is gone; a status keeps the server from answering the upgrade.
      soup_server_message_set_status(msg, 500, nullptr);
    } else if (fault && fault->status) {
      respond(msg, FakeReply::text("{}", "application/json", *fault->status));
    }
    return;
  }

  FakeReply reply;
  bool drop = false;
  const bool cut = fault && fault->cutAnswer;
  // The first matching branch wins. The handler runs for cutAnswer, for drop with applyBeforeDrop,
  // and when no fault replaces the answer; a status or busy fault therefore leaves its side
  // effects undone.
  if (cut) {
    drop = true;
    if (handler) (void)handler(request);
  } else if (fault && fault->drop) {
    drop = true;
    if (fault->applyBeforeDrop && handler) (void)handler(request);
  } else if (fault && fault->status) {
    reply = FakeReply::text("{}", "application/json", *fault->status);
  } else if (fault && fault->busy) {
    reply = service::busy();
  } else if (fault && fault->nonJson) {
    reply = FakeReply::text("<html><body>maintenance</body></html>", "text/html");
  } else if (fault && fault->tokenInvalid) {
    reply = FakeReply::envelope(nullptr, 0, -1002, "token invalid");
  } else if (handler) {
    reply = handler(request);
  } else {
    reply = FakeReply::text("{\"error\":\"no such endpoint\"}", "application/json", 404);
  }

  // hold is tested before delayMs, so with both set no timer starts. The reply is already built,
  // so a handler changed meanwhile does not alter it.
  if (fault && fault->hold) {
    auto* h = new Held{impl, SOUP_SERVER_MESSAGE(g_object_ref(msg)), std::move(reply), drop, cut, nullptr, request.path};
    soup_server_message_pause(msg);
    impl->held.insert(h);
    std::lock_guard lock(impl->mutex);
    // Listed only after it is in held: a test that sees heldCount() rise can call release() and
    // find it, since that job cannot run until this function returns.
    impl->waitingPaths.insert(request.path);
    return;
  }
  if (fault && fault->delayMs > 0) {
    auto* h = new Held{impl, SOUP_SERVER_MESSAGE(g_object_ref(msg)), std::move(reply), drop, cut, nullptr, request.path};
    soup_server_message_pause(msg);
    h->source = g_timeout_source_new(fault->delayMs);
    g_source_set_callback(h->source, &Impl::release, h, nullptr);
    // Attached to the server's own context so that release() runs on this thread.
    g_source_attach(h->source, impl->context);
    impl->held.insert(h);
    return;
  }
  if (drop) {
    dropConnection(msg, cut);
  } else {
    respond(msg, reply);
  }
}

void FakeCloud::Impl::onServer(const std::function<void()>& job) {
  // A caller already on the server thread must not queue and wait: it would block the very loop
  // that has to run the job.
  if (g_main_context_is_owner(context)) {
    job();
    return;
  }
  struct Job {
    const std::function<void()>* job;
    std::promise<void> done;
  };
  // Stays on the caller's stack and is passed by pointer; done.get() keeps the caller here until
  // the job has run.
  Job pending{&job, {}};
  auto done = pending.done.get_future();
  GSource* source = g_idle_source_new();
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        auto* pending = static_cast<Job*>(data);
        (*pending->job)();
        pending->done.set_value();
        return G_SOURCE_REMOVE;
      },
      &pending, nullptr);
  g_source_attach(source, context);
  g_source_unref(source);
  done.get();
}

void FakeCloud::Impl::forgetPeer(SoupWebsocketConnection* connection) {
  const auto it = std::find_if(peers.begin(), peers.end(),
                               [connection](const WsPeer& peer) { return peer.connection == connection; });
  if (it == peers.end()) return;
  g_signal_handlers_disconnect_by_data(connection, this);
  peers.erase(it);
  {
    std::lock_guard lock(mutex);
    wsOpen = peers.size();
  }
  // Called from the connection's own "closed" signal: let go of it on a later turn.
  GSource* source = g_idle_source_new();
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        g_object_unref(data);
        return G_SOURCE_REMOVE;
      },
      connection, nullptr);
  g_source_attach(source, context);
  g_source_unref(source);
}

void FakeCloud::Impl::wsOpened(SoupServer*, SoupServerMessage* msg, const char*, SoupWebsocketConnection* connection,
                               gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  // The query is kept for wsSend() to filter by. The peer is added before the counts are set, so
  // wsOpen includes it.
  impl->peers.push_back(WsPeer{SOUP_WEBSOCKET_CONNECTION(g_object_ref(connection)),
                               service::parseQuery(g_uri_get_query(soup_server_message_get_uri(msg)))});
  std::function<std::string(const std::vector<std::pair<std::string, std::string>>&)> greeting;
  {
    std::lock_guard lock(impl->mutex);
    ++impl->wsAccepted;
    impl->wsOpen = impl->peers.size();
    greeting = impl->wsGreeting;
  }
  g_signal_connect(connection, "message",
                   G_CALLBACK(+[](SoupWebsocketConnection*, gint type, GBytes* bytes, gpointer data) {
                     // Binary frames are ignored. The length comes from the GBytes, and an empty
                     // frame, whose data pointer may be null, is stored as an empty string.
                     if (type != SOUP_WEBSOCKET_DATA_TEXT) return;
                     auto* impl = static_cast<Impl*>(data);
                     gsize size = 0;
                     const auto* chars = static_cast<const char*>(g_bytes_get_data(bytes, &size));
                     std::lock_guard lock(impl->mutex);
                     impl->wsFrames.emplace_back(chars != nullptr ? chars : "", size);
                   }),
                   impl);
  g_signal_connect(connection, "closed", G_CALLBACK(+[](SoupWebsocketConnection* connection, gpointer data) {
                     static_cast<Impl*>(data)->forgetPeer(connection);
                   }),
                   impl);
  if (greeting) {
    const std::string first = greeting(impl->peers.back().query);
    if (!first.empty()) soup_websocket_connection_send_text(connection, first.c_str());
  }
}

void FakeCloud::Impl::stop() {
  // The flag must be set before the wake-up: woken first, the loop could read false and block
  // again.
  stopping.store(true);
  g_main_context_wakeup(context);
  thread.join();
}

FakeCloud::FakeCloud() : FakeCloud(Options()) {}

FakeCloud::FakeCloud(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  std::promise<int> ready;
  auto port = ready.get_future();
  impl_->thread = std::thread([this, &ready] { impl_->run(ready); });
  try {
    impl_->port = port.get();
  } catch (...) {
    // run() returns by itself after an error. The join must precede the destruction of impl_,
    // because destroying a joinable std::thread terminates the program.
    impl_->thread.join();
    throw;
  }
}

FakeCloud::~FakeCloud() { impl_->stop(); }

std::string FakeCloud::baseUrl() const {
  const char* scheme = impl_->options.tlsCertificateFile.empty() ? "http" : "https";
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(impl_->port) + "/";
}

void FakeCloud::on(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->handlers[{method, path}] = std::move(handler);
}

void FakeCloud::off(const std::string& method, const std::string& path) {
  {
    // The lock must be gone before the wait below: handle() takes it on the server thread, so the
    // awaited turn might never come.
    std::lock_guard lock(impl_->mutex);
    impl_->handlers.erase({method, path});
  }
  // A handler runs on the server thread: once a turn there has passed, none of the
  // removed ones is still running.
  impl_->onServer([] {});
}

void FakeCloud::reply(const std::string& method, const std::string& path, FakeReply reply) {
  on(method, path, [reply = std::move(reply)](const FakeRequest&) { return reply; });
}

void FakeCloud::fault(const std::string& path, Fault fault, int times) {
  std::lock_guard lock(impl_->mutex);
  if (times == 0) {
    impl_->faults.erase(path);
    return;
  }
  // Replaces an earlier fault of the path, counters included, so faults on one path do not stack.
  impl_->faults[path] = Impl::FaultEntry{fault, times};
}

void FakeCloud::clearFaults() {
  std::lock_guard lock(impl_->mutex);
  // Requests already held or delayed stay so, since each Held carries its own outcome.
  impl_->faults.clear();
}

std::size_t FakeCloud::heldCount(const std::string& path) const {
  std::lock_guard lock(impl_->mutex);
  return path.empty() ? impl_->waitingPaths.size() : impl_->waitingPaths.count(path);
}

// Call it from outside the server thread, because it waits for a job queued there.
std::size_t FakeCloud::release(const std::string& path) {
  struct Job {
    Impl* impl;
    std::string path;
    std::promise<std::size_t> done;
  };
  Job job{impl_.get(), path, {}};
  auto released = job.done.get_future();
  GSource* source = g_idle_source_new();
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        auto* job = static_cast<Job*>(data);
        // Collected first because Impl::release() erases from held, which would break the walk.
        // Delayed requests have a source and are passed over.
        std::vector<Impl::Held*> chosen;
        for (Impl::Held* h : job->impl->held) {
          if (h->source == nullptr && (job->path.empty() || h->path == job->path)) chosen.push_back(h);
        }
        {
          std::lock_guard lock(job->impl->mutex);
          // Erasing by iterator removes one entry; erasing by key would remove every entry of that
          // path, and the next find() would return end(). Done before answering, so a client that
          // has its answer is no longer counted.
          for (Impl::Held* h : chosen) job->impl->waitingPaths.erase(job->impl->waitingPaths.find(h->path));
        }
        for (Impl::Held* h : chosen) Impl::release(h);
        job->done.set_value(chosen.size());
        return G_SOURCE_REMOVE;
      },
      &job, nullptr);
  g_source_attach(source, impl_->context);
  g_source_unref(source);
  return released.get();
}

void FakeCloud::onWsOpen(
    std::function<std::string(const std::vector<std::pair<std::string, std::string>>& query)> greeting) {
  std::lock_guard lock(impl_->mutex);
  impl_->wsGreeting = std::move(greeting);
}

std::size_t FakeCloud::wsOpenCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->wsOpen;
}

std::size_t FakeCloud::wsAcceptedCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->wsAccepted;
}

std::size_t FakeCloud::wsSend(const std::string& text, const std::string& queryName, const std::string& queryValue) {
  std::size_t sent = 0;
  impl_->onServer([&] {
    // Walks a copy, so a peer removed meanwhile cannot disturb the loop. The copied pointers add
    // no reference, but forgetPeer() puts its unref off to a later turn.
    const std::vector<Impl::WsPeer> peers = impl_->peers;
    for (const Impl::WsPeer& peer : peers) {
      if (soup_websocket_connection_get_state(peer.connection) != SOUP_WEBSOCKET_STATE_OPEN) continue;
      if (!queryName.empty()) {
        const bool match = std::any_of(peer.query.begin(), peer.query.end(), [&](const auto& pair) {
          return pair.first == queryName && pair.second == queryValue;
        });
        if (!match) continue;
      }
      soup_websocket_connection_send_text(peer.connection, text.c_str());
      ++sent;
    }
  });
  return sent;
}

std::size_t FakeCloud::wsClose() {
  std::size_t closed = 0;
  impl_->onServer([&] {
    const std::vector<Impl::WsPeer> peers = impl_->peers;
    for (const Impl::WsPeer& peer : peers) {
      if (soup_websocket_connection_get_state(peer.connection) != SOUP_WEBSOCKET_STATE_OPEN) continue;
      // This starts the close; the peer leaves the list, and wsOpenCount() drops, when its
      // "closed" signal runs forgetPeer().
      soup_websocket_connection_close(peer.connection, SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
      ++closed;
    }
  });
  return closed;
}

std::vector<std::string> FakeCloud::wsFrames() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->wsFrames;
}

void FakeCloud::clearWsFrames() {
  std::lock_guard lock(impl_->mutex);
  impl_->wsFrames.clear();
}

std::vector<FakeRequest> FakeCloud::requests() const {
  std::lock_guard lock(impl_->mutex);
  // A copy taken under the lock, so later requests do not change what the test is looking at.
  return impl_->requests;
}

std::vector<FakeRequest> FakeCloud::requestsTo(const std::string& path) const {
  std::lock_guard lock(impl_->mutex);
  std::vector<FakeRequest> out;
  for (const auto& r : impl_->requests) {
    if (r.path == path) out.push_back(r);
  }
  return out;
}

std::size_t FakeCloud::requestCount(const std::string& path) const { return requestsTo(path).size(); }

void FakeCloud::clearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->requests.clear();
}

ScopedServiceBase::ScopedServiceBase(const std::string& baseUrl) {
  // Copied because setenv() may invalidate the pointer from getenv(). An unset variable leaves
  // previous_ without a value, which differs from one set to "".
  if (const char* value = std::getenv("MORAVIN_SERVICE_BASE_URL")) previous_ = value;
  ::setenv("MORAVIN_SERVICE_BASE_URL", baseUrl.c_str(), 1);
}

// Nested objects must end in reverse order, as locals do, so that each puts back what the outer
// one had set.
ScopedServiceBase::~ScopedServiceBase() {
  if (previous_) {
    ::setenv("MORAVIN_SERVICE_BASE_URL", previous_->c_str(), 1);
  } else {
    ::unsetenv("MORAVIN_SERVICE_BASE_URL");
  }
}

}  // namespace moravin::test
