// A fake of the cloud service for tests: a SoupServer on 127.0.0.1 (port chosen by the
// system) running in its own thread and main context, so the code under test keeps
// using its asynchronous client on the test's own main loop. Endpoints are added per
// test (`reply` for a fixed answer, `on` for a handler); an unknown path answers 404.
// Faults can be injected per path: an HTTP status, a delay, a dropped connection, a
// body that is not JSON, the service's "busy", or the invalid-sign-in envelope (errorid
// -1002). Every request is recorded. Point the application at it with ScopedServiceBase.
//
// "/ws" is the WebSocket side: an upgrade is recorded like a request (path "ws", with
// its query and headers) and accepted, unless a fault on "ws" refuses it with a status
// or drops the connection. The test sends frames to the open sockets, closes them from
// the server's side and reads the text frames the clients sent.
//
//   test::FakeCloud cloud;
//   test::ScopedServiceBase base(cloud.baseUrl());
//   cloud.reply("GET", "api/holidays/legal", test::FakeReply::envelope(groups));
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "service/cloud_message.h"

namespace moravin::test {

// The service's own request and reply types: handlers of the service library plug in as they are.
using FakeRequest = service::Request;
using FakeReply = service::Reply;

struct Fault {
  std::optional<int> status;  // answer with this status (and an empty JSON body)
  unsigned delayMs = 0;       // hold the answer this long (then answer normally or as below)
  // Close the connection without answering. The client re-sends an idempotent request
  // once when a reused connection drops, so apply this to every request (times < 0)
  // when the call must fail.
  bool drop = false;
  // Close the connection midway through the status line of the answer, after the handler
  // ran: the client reads a reply it cannot parse.
  bool cutAnswer = false;
  bool nonJson = false;       // answer 200 with an HTML page
  // Answer as the service does when its limits are full: its own 503 with its failure
  // envelope (service::busy()).
  bool busy = false;
  bool tokenInvalid = false;  // answer the envelope {"result":0,"errorid":-1002}
  // Hold the answer until release() (or the cloud stops); the handler has run already.
  // (Of the faults, "/ws" upgrades take only status and drop.)
  bool hold = false;
  // With drop: run the handler first, so the server applied the request the client
  // never hears about.
  bool applyBeforeDrop = false;
  // Let this many requests of the path pass untouched before the fault applies (the
  // n-th request: skip n - 1).
  unsigned skip = 0;
};

class FakeCloud final {
 public:
  using Handler = std::function<FakeReply(const FakeRequest&)>;

  struct Options {
    // Serve https with this certificate and key (PEM files) instead of plain http.
    std::string tlsCertificateFile;
    std::string tlsKeyFile;
  };

  // Starts the server; the constructor returns once it listens.
  FakeCloud();
  explicit FakeCloud(Options options);
  FakeCloud(const FakeCloud&) = delete;
  FakeCloud& operator=(const FakeCloud&) = delete;
  // Stops the server and its thread; held (delayed) requests are dropped.
  ~FakeCloud();

  // "http://127.0.0.1:<port>/" ("https://" in TLS mode).
  [[nodiscard]] std::string baseUrl() const;

  // Answers `method` requests to `path` (no leading "/"). Handlers run on the server's
  // thread: they must only touch what they capture by value or guard themselves.
  void on(const std::string& method, const std::string& path, Handler handler);
  // Removes the handler; when it returns, the handler is not running and never runs again
  // (an object whose handlers capture it removes them before it dies).
  void off(const std::string& method, const std::string& path);
  void reply(const std::string& method, const std::string& path, FakeReply reply);

  // Applies `fault` to the next `times` requests of `path` (negative: every request).
  void fault(const std::string& path, Fault fault, int times = -1);
  void clearFaults();

  // Sends the answers held by `hold` faults of `path` (every path when empty); returns
  // how many were released. heldCount() counts those waiting.
  std::size_t release(const std::string& path = "");
  [[nodiscard]] std::size_t heldCount(const std::string& path = "") const;

  // The "/ws" side. Open sockets and the upgrades accepted so far:
  [[nodiscard]] std::size_t wsOpenCount() const;
  [[nodiscard]] std::size_t wsAcceptedCount() const;
  // Runs on the server thread when a socket opens, with its upgrade query; a text it
  // returns (when not empty) is the socket's first frame.
  void onWsOpen(std::function<std::string(const std::vector<std::pair<std::string, std::string>>& query)> greeting);
  // Sends a text frame to every open socket, or only to those whose upgrade query had
  // `queryName` = `queryValue`; returns how many got it.
  std::size_t wsSend(const std::string& text, const std::string& queryName = "", const std::string& queryValue = "");
  // Closes every open socket from the server's side; returns how many.
  std::size_t wsClose();
  // The text frames the clients sent, in order of arrival.
  [[nodiscard]] std::vector<std::string> wsFrames() const;
  void clearWsFrames();

  [[nodiscard]] std::vector<FakeRequest> requests() const;
  [[nodiscard]] std::vector<FakeRequest> requestsTo(const std::string& path) const;
  [[nodiscard]] std::size_t requestCount(const std::string& path) const;
  void clearRequests();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Points every service host of the application at `baseUrl` (MORAVIN_SERVICE_BASE_URL)
// for the lifetime of the object, then restores the previous value.
class ScopedServiceBase final {
 public:
  explicit ScopedServiceBase(const std::string& baseUrl);
  ScopedServiceBase(const ScopedServiceBase&) = delete;
  ScopedServiceBase& operator=(const ScopedServiceBase&) = delete;
  ~ScopedServiceBase();

 private:
  std::optional<std::string> previous_;
};

}  // namespace moravin::test
