// The service's WebSocket side over a real loopback socket: a notification socket opened
// after changes were made elsewhere is told at once what it missed, per kind, so a device
// that signs in (or comes back) syncs without waiting for the next change.
#include "service/service_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "service/soup_bridge.h"
#include "service_fixture.h"
#include "support/held_sockets.h"
#include "support/main_loop.h"
#include "support/raw_http.h"
#include "support/temp_home.h"

namespace moravin::service {
namespace {

using Json = nlohmann::ordered_json;

// One client socket on the test's main context; collects the text frames it receives.
struct Client {
  SoupSession* session = soup_session_new();
  SoupWebsocketConnection* connection = nullptr;
  bool failed = false;
  std::vector<std::string> frames;

  Client(const std::string& url, const std::string& cookie) {
    SoupMessage* msg = soup_message_new("GET", url.c_str());
    soup_message_headers_replace(soup_message_get_request_headers(msg), "cookie", cookie.c_str());
    soup_session_websocket_connect_async(
        session, msg, nullptr, nullptr, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer self) {
          auto* client = static_cast<Client*>(self);
          client->connection = soup_session_websocket_connect_finish(SOUP_SESSION(source), result, nullptr);
          if (client->connection == nullptr) {
            client->failed = true;
            return;
          }
          g_signal_connect(client->connection, "message",
                           G_CALLBACK(+[](SoupWebsocketConnection*, gint type, GBytes* bytes, gpointer self) {
                             if (type != SOUP_WEBSOCKET_DATA_TEXT) return;
                             gsize size = 0;
                             const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
                             static_cast<Client*>(self)->frames.emplace_back(data, size);
                           }),
                           self);
        },
        this);
    g_object_unref(msg);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  ~Client() {
    if (connection != nullptr) {
      g_signal_handlers_disconnect_by_data(connection, this);
      g_object_unref(connection);
    }
    g_object_unref(session);
  }
};

class ServiceServerTest : public ServiceFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ServiceFixture::SetUp());
    std::string error;
    server_ = std::make_unique<ServiceServer>(*service_);
    ASSERT_TRUE(server_->listen(0, error)) << error;
    url_ = server_->baseUrl();
    url_.replace(0, 4, "ws");  // "http://..." -> "ws://..."
    url_ += "ws";
  }

  // The first frame a socket opened with `cookie` receives.
  std::optional<Json> greeting(const std::string& cookie) {
    Client client(url_, cookie);
    if (!test::pumpUntil([&] { return client.failed || !client.frames.empty(); })) return std::nullopt;
    if (client.failed) return std::nullopt;
    return Json::parse(client.frames.front(), nullptr, false);
  }

  std::unique_ptr<ServiceServer> server_;
  std::string url_;
};

TEST_F(ServiceServerTest, ANotificationSocketIsToldOfTheChangesMadeBeforeItOpened) {
  const auto event = service_->sync().put("ann", RecordKind::event, Json{{"e_cid", "ev-1"}, {"e_content", "Swim"}});
  const auto note = service_->sync().put("ann", RecordKind::note, Json{{"c_id", "note-1"}, {"c_content", "- list"}});
  const auto newer = service_->sync().put("ann", RecordKind::event, Json{{"e_cid", "ev-2"}, {"e_content", "Run"}});
  ASSERT_TRUE(event && note && newer);

  // Each kind's newest change; the day items and settings were never changed.
  const auto ann = greeting("sid=ann");
  ASSERT_TRUE(ann);
  EXPECT_EQ(*ann, (Json{{"sync", "0"}, {"event", std::to_string(*newer)}, {"note", std::to_string(*note)},
                        {"config", "0"}}));
  const auto config = service_->sync().putConfig("ann", "theme", 2);
  ASSERT_TRUE(config);
  EXPECT_EQ((*greeting("sid=ann"))["config"], std::to_string(*config));

  // Another account's changes are not its business.
  const auto bob = greeting("sid=bob");
  ASSERT_TRUE(bob);
  EXPECT_EQ(*bob, (Json{{"sync", "0"}, {"event", "0"}, {"note", "0"}, {"config", "0"}}));
}

// A session that ends takes its sockets with it; the account's other sessions keep theirs.
TEST_F(ServiceServerTest, ASignOutClosesTheSocketsOfItsSession) {
  ASSERT_TRUE(service_->accounts().addSession("sid=ann-phone", "ann"));
  Client desk(url_, "sid=ann");
  Client phone(url_, "sid=ann-phone");
  Client bob(url_, "sid=bob");
  const auto greeted = [](const Client& c) { return c.failed || !c.frames.empty(); };
  ASSERT_TRUE(test::pumpUntil([&] { return greeted(desk) && greeted(phone) && greeted(bob); }));
  ASSERT_FALSE(desk.failed || phone.failed || bob.failed);
  const auto state = [](const Client& c) { return soup_websocket_connection_get_state(c.connection); };

  ASSERT_EQ(Json::parse(service_->handle(request("GET", "api/users/account/logout", "sid=ann")).body)["result"], 1);
  EXPECT_TRUE(test::pumpUntil([&] { return state(desk) == SOUP_WEBSOCKET_STATE_CLOSED; }));
  // The phone still hears of changes; Bob's socket was never touched.
  ASSERT_TRUE(service_->sync().put("ann", RecordKind::note, Json{{"c_id", "n-1"}}));
  EXPECT_TRUE(test::pumpUntil([&] { return phone.frames.size() == 2; }));
  EXPECT_EQ(state(phone), SOUP_WEBSOCKET_STATE_OPEN);
  EXPECT_EQ(state(bob), SOUP_WEBSOCKET_STATE_OPEN);
}

// A client that is idle, or slow to send its headers or its body, is let go after its
// time-out instead of holding a connection for as long as it likes.
using ServiceServerLimits = ServiceFixture;

int rawClient(int port, const std::string& text);
int answerStatus(int fd, std::chrono::milliseconds limit = test::kWaitLimit);
Json answerBody(int fd);
bool endedByServer(int fd);
int portOf(const ServiceServer& server);

// A request as ann's program sends it.
std::string annPost(const std::string& path, const std::string& body) {
  return "POST /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nCookie: sid=ann\r\n" +
         "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The body of an upload of ann's note "note-big" with `text` (as sent), made from `from`.
std::string noteUpload(const std::string& text, std::int64_t from) {
  const Json note = {{"c_id", "note-big"}, {"s_account_id", 0}, {"content", text}, {"status", 1}, {"last_time", from}};
  return Json{{"jdata", {note.dump()}}}.dump();
}

// Holds the first `most` requests of `sync` that reach the hook `at` (an upload between its
// merge and its storing, a long read with what it read) until released, which its end does
// too (it must go before the server and its pool); later ones go on.
class HeldWork final {
 public:
  using Hook = void (SyncProtocol::*)(std::function<void()>);
  HeldWork(SyncProtocol& sync, Hook at, int most = std::numeric_limits<int>::max()) : sync_(sync), at_(at) {
    (sync_.*at_)([this, most] {
      std::unique_lock lock(mutex_);
      // Held here, work on the loop that serves the requests would hold up everything.
      onMainLoop_ = g_main_context_is_owner(g_main_context_default());
      if (onMainLoop_ || held_ >= most) return;
      nice_ = ::getpriority(PRIO_PROCESS, 0);  // this thread's own on Linux
      ++held_;
      wake_.wait(lock, [this] { return released_; });
    });
  }
  HeldWork(const HeldWork&) = delete;
  HeldWork& operator=(const HeldWork&) = delete;
  ~HeldWork() {
    release();
    (sync_.*at_)(nullptr);
  }

  // Whether `count` requests came to be held (false: fewer, or one on the main loop).
  bool waitHeld(int count = 1) {
    return test::pumpUntil([this, count] {
      std::lock_guard lock(mutex_);
      return held_ >= count || onMainLoop_;
    }) && !onMainLoop_;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    wake_.notify_all();
  }
  // The nice value of the thread that holds the request.
  int nice() {
    std::lock_guard lock(mutex_);
    return nice_;
  }

 private:
  SyncProtocol& sync_;
  Hook at_;
  std::mutex mutex_;
  std::condition_variable wake_;
  int held_ = 0;
  bool released_ = false;
  bool onMainLoop_ = false;
  int nice_ = 0;
};

// An upload whose merge takes long holds up nobody: while it is held between its merge
// and its storing, a plain request and a request that reads the store are answered; then
// the merge is stored and announced on the account's socket. The thread that stores it,
// under the store's lock every request waits on, is not below the rest.
TEST_F(ServiceServerTest, AnswersOthersWhileAnUploadIsMerged) {
  const Json made = call("POST", "api/note/upload", noteUpload("seed", 0), "sid=ann");
  const std::int64_t from = made["vdata"]["list"][0]["last_time"];
  ASSERT_EQ(call("POST", "api/note/upload", noteUpload("seed%0D%0Afirst", from), "sid=ann")["result"], 1);
  Client socket(url_, "sid=ann");
  ASSERT_TRUE(test::pumpUntil([&] { return socket.failed || !socket.frames.empty(); }));
  ASSERT_FALSE(socket.failed);

  HeldWork held(service_->sync(), &SyncProtocol::onMerged);
  const int port = portOf(*server_);
  const int upload = rawClient(port, annPost("api/note/upload", noteUpload("seed%0D%0Asecond", from)));
  ASSERT_GE(upload, 0);
  ASSERT_TRUE(held.waitHeld()) << "the upload was merged on the main loop";
  EXPECT_EQ(held.nice(), ::getpriority(PRIO_PROCESS, 0)) << "the upload is stored below the main loop's priority";
  for (const std::string& asked : {std::string("GET /api/contantus HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"),
                                   annPost("api/sync/v2/index/note", R"({"note_timestamp":0})")}) {
    const int fd = rawClient(port, asked);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(answerStatus(fd), 200) << asked;
    ::close(fd);
  }

  held.release();
  EXPECT_EQ(answerStatus(upload), 200);
  ::close(upload);
  const Json current = service_->sync().current("ann", RecordKind::note, "note-big");
  EXPECT_EQ(current["content"], "seed%0D%0Asecond%0D%0Afirst");
  EXPECT_TRUE(test::pumpUntil([&] {
    return std::any_of(socket.frames.begin(), socket.frames.end(), [&](const std::string& frame) {
      return frame == Json{{"note", std::to_string(current["last_time"].get<std::int64_t>())}}.dump();
    });
  }));
}

// Pages of a sync run's many records fill the threads uploads are stored on while their
// merges are made; a device's save of one day line is still stored and answered meanwhile.
TEST_F(ServiceServerTest, AnswersASmallUploadWhilePagesAreMerged) {
  Json page = {{"jdata", Json::array()}};
  for (int n = 0; n < 200; ++n) {
    page["jdata"].push_back(
        Json{{"c_id", "note-" + std::to_string(n)}, {"s_account_id", 0}, {"content", "a line"}, {"status", 1}}.dump());
  }
  HeldWork held(service_->sync(), &SyncProtocol::onMerged, 2);
  const int port = portOf(*server_);
  std::vector<int> pages;
  for (int p = 0; p < 2; ++p) pages.push_back(rawClient(port, annPost("api/note/upload", page.dump())));
  ASSERT_TRUE(held.waitHeld(2)) << "the pages were not both merged off the main loop";

  const Json day = {{"sUniqueID", "zqcal_mdays_20240102"}, {"s_account_id", 0}, {"sContent", "Bread"}, {"nSTime", 0}};
  const int save = rawClient(port, annPost("api/data/v1/upload", Json{{"jdata", {day.dump()}}}.dump()));
  ASSERT_GE(save, 0);
  EXPECT_EQ(answerStatus(save), 200) << "the day's save waited for the pages";
  ::close(save);
  held.release();
  for (const int fd : pages) {
    EXPECT_EQ(answerStatus(fd), 200);
    ::close(fd);
  }
  EXPECT_EQ(service_->sync().count("ann", RecordKind::note), 200u);
  EXPECT_EQ(service_->sync().current("ann", RecordKind::data, "zqcal_mdays_20240102")["sContent"], "Bread");
}

// The same over a store in a file, as the service's own: a long read has a connection of
// its own there.
class ServiceServerFileTest : public ServiceServerTest {
 protected:
  ServiceServerFileTest() { storePath_ = (home_.home() / "service.db").string(); }

  test::TempHome home_;
};

// A long read holds up nobody: while a device's first index is held with what it read,
// another session's settings and a write of its own are answered, and the index then
// answers with what it read; a download reads the bodies on its own connection too.
TEST_F(ServiceServerFileTest, AnswersOthersWhileAnIndexIsRead) {
  ASSERT_TRUE(service_->sync().put("ann", RecordKind::note, Json{{"c_id", "note-1"}, {"content", "a"}}));
  const std::string serverId = service_->sync().current("ann", RecordKind::note, "note-1")["s_id"];
  HeldWork held(service_->sync(), &SyncProtocol::onRead);
  const int port = portOf(*server_);
  const int index = rawClient(port, annPost("api/sync/v2/index/note", "{}"));
  ASSERT_GE(index, 0);
  ASSERT_TRUE(held.waitHeld()) << "the index was read on the main loop";
  for (const std::string& asked :
       {std::string("GET /api/users/config HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: sid=bob\r\n\r\n"),
        std::string("PUT /api/users/config/task_auto_delay/true HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                    "X-Moravin-Client: 1\r\nCookie: sid=ann\r\nContent-Length: 0\r\n\r\n")}) {
    const int fd = rawClient(port, asked);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(answerStatus(fd), 200) << asked;
    ::close(fd);
  }
  held.release();
  EXPECT_EQ(answerStatus(index), 200);
  ::close(index);

  const Json download = call("POST", "api/note/download", Json{{"sid", {serverId}}}.dump(), "sid=ann");
  EXPECT_EQ(download["vdata"]["list"][0]["content"], "a");
  EXPECT_EQ(call("POST", "api/note/download", Json{{"sid", {serverId}}}.dump(), "sid=bob")["vdata"]["count"], 0);
}

// Downloads of many large notes may each keep a reader for seconds; a read short by nature
// is not queued behind them: while as many downloads as there are readers are held with
// what they read, a device's note index and its receipt question are answered in full.
TEST_F(ServiceServerFileTest, AnswersShortReadsWhileEveryReaderHoldsADownload) {
  ASSERT_TRUE(service_->sync().put("ann", RecordKind::note, Json{{"c_id", "note-1"}, {"content", "a"}}));
  const std::string serverId = service_->sync().current("ann", RecordKind::note, "note-1")["s_id"];
  const int readers = static_cast<int>(ServiceStore::kReaders);
  HeldWork held(service_->sync(), &SyncProtocol::onRead, readers);
  const int port = portOf(*server_);
  std::vector<int> downloads;
  for (int d = 0; d < readers; ++d) {
    downloads.push_back(rawClient(port, annPost("api/note/download", Json{{"sid", {serverId}}}.dump())));
    ASSERT_GE(downloads.back(), 0);
  }
  ASSERT_TRUE(held.waitHeld(readers)) << "the downloads were not all read off the main loop";

  // What `answer` holds at `pointer` (null: nothing, or no answer came).
  const auto at = [](const Json& answer, const char* pointer) {
    const Json::json_pointer where(pointer);
    return answer.is_object() && answer.contains(where) ? answer[where] : Json();
  };
  const Json index = answerBody(rawClient(port, annPost("api/sync/v2/index/note", "{}")));
  EXPECT_EQ(at(index, "/vdata/note/list/0/c_id"), "note-1") << "the index waited for the downloads";
  const std::string upload(32, 'a');
  const Json receipts = answerBody(rawClient(
      port, annPost("api/sync/v1/receipts", Json{{"kind", "note"}, {"uploads", {{"note-1", upload}}}}.dump())));
  EXPECT_EQ(at(receipts, "/vdata/list/0/id"), upload) << "the receipt question waited for the downloads";

  held.release();
  for (const int fd : downloads) EXPECT_EQ(at(answerBody(fd), "/vdata/list/0/content"), "a");
}

// An answer of many megabytes is written a piece at a time as the client reads it: it
// comes whole, as long as it says, every note's text as stored.
TEST_F(ServiceServerFileTest, WritesALargeAnswerWhole) {
  Json ids = Json::array();
  std::vector<std::string> texts;
  for (int n = 0; n < 4; ++n) {
    // Three pieces and some, not a multiple of one, and different in every piece.
    std::string text;
    for (int line = 0; text.size() < kAnswerPiece * 4 / 5 + 1000 * n; ++line) {
      text += "note " + std::to_string(n) + " line " + std::to_string(line) + "%0D%0A";
    }
    texts.push_back(text);
    const std::string id = "note-" + std::to_string(n);
    ASSERT_TRUE(service_->sync().put("ann", RecordKind::note, Json{{"c_id", id}, {"content", text}}));
    ids.push_back(service_->sync().current("ann", RecordKind::note, id)["s_id"]);
  }
  const int fd = rawClient(portOf(*server_), annPost("api/note/download", Json{{"sid", ids}}.dump()));
  ASSERT_GE(fd, 0);
  const Json download = answerBody(fd);
  ASSERT_TRUE(download.is_object()) << "the answer did not come whole";
  ASSERT_EQ(download["vdata"]["count"], texts.size());
  for (std::size_t n = 0; n < texts.size(); ++n) EXPECT_EQ(download["vdata"]["list"][n]["content"], texts[n]) << n;
}

// A raw client of the server on 127.0.0.1:`port` that sent `text`.
int rawClient(int port, const std::string& text) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The kernel completes the connection; the server takes it on its next turn.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the server ended `fd`, read on the test's main loop.
bool endedByServer(int fd) {
  return test::pumpUntil([&] {
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
  });
}

// The status of the first answer on `fd` (0: none within `limit`), read on the test's main loop.
int answerStatus(int fd, std::chrono::milliseconds limit) {
  std::string received;
  (void)test::pumpUntil(
      [&] {
        char buffer[512];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
        return n == 0 || received.find("\r\n") != std::string::npos;
      },
      limit);
  return received.rfind("HTTP/1.1 ", 0) == 0 && received.size() >= 12 ? std::stoi(received.substr(9, 3)) : 0;
}

// The body of the whole answer on `fd`, read on the test's main loop until the server
// closes it, as JSON (discarded when no answer came whole); `fd` is closed.
Json answerBody(int fd) {
  std::string received;
  (void)test::pumpUntil([&] {
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) received.append(buffer, static_cast<std::size_t>(n));
    return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
  });
  ::close(fd);
  const auto head = received.find("\r\n\r\n");
  return head == std::string::npos ? Json(Json::value_t::discarded) : Json::parse(received.substr(head + 4), nullptr, false);
}

int portOf(const ServiceServer& server) { return std::stoi(server.baseUrl().substr(server.baseUrl().rfind(':') + 1)); }

// An upload the pool took on is answered however long it takes, past the deadline that
// would have ended a client slow to read: else it is stored unanswered and its device
// takes its own upload back later as another device's edit. Every deadline is short here;
// an idle connection opened once the upload is held is ended, so the upload's deadline
// has passed too before it is let go.
TEST_F(ServiceServerLimits, AnUploadHeldPastItsDeadlineIsAnswered) {
  ServerLimits limits;
  limits.headersTimeout = limits.answerTimeout = std::chrono::milliseconds(200);
  ServiceServer server(*service_, limits);
  std::string error;
  ASSERT_TRUE(server.listen(0, error)) << error;
  const Json made = call("POST", "api/note/upload", noteUpload("seed", 0), "sid=ann");
  const std::int64_t from = made["vdata"]["list"][0]["last_time"];
  ASSERT_EQ(call("POST", "api/note/upload", noteUpload("seed%0D%0Afirst", from), "sid=ann")["result"], 1);

  HeldWork held(service_->sync(), &SyncProtocol::onMerged);
  const int upload = rawClient(portOf(server), annPost("api/note/upload", noteUpload("seed%0D%0Asecond", from)));
  ASSERT_GE(upload, 0);
  ASSERT_TRUE(held.waitHeld());
  const int idle = rawClient(portOf(server), "");
  ASSERT_GE(idle, 0);
  EXPECT_TRUE(endedByServer(idle));
  ::close(idle);

  held.release();
  EXPECT_EQ(answerStatus(upload), 200) << "a stored upload was not answered";
  ::close(upload);
  EXPECT_EQ(service_->sync().current("ann", RecordKind::note, "note-big")["content"], "seed%0D%0Asecond%0D%0Afirst");
}

TEST_F(ServiceServerLimits, LetsGoOfIdleAndSlowClients) {
  ServerLimits limits;
  limits.headersTimeout = std::chrono::milliseconds(300);
  limits.bodyTimeout = limits.smallBodyTimeout = std::chrono::milliseconds(300);
  ServiceServer server(*service_, limits);
  std::string error;
  ASSERT_TRUE(server.listen(0, error)) << error;
  struct Case {
    const char* name;
    std::string sent;
  };
  const Case cases[] = {
      {"idle", ""},
      {"headers never ending", "GET /api/contantus HTTP/1.1\r\nHost: 127.0.0.1\r\n"},
      {"a body never ending", "POST /api/note/upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n{"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = rawClient(portOf(server), c.sent);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(endedByServer(fd));
    ::close(fd);
  }
  EXPECT_TRUE(test::pumpUntil([&] { return server.connections() == 0; }));
}

// A client refused from its headers that goes on sending is read and dropped up to a
// bound, then let go of at once, however fast it sends: sending does not keep the
// connection of a refused request.
TEST_F(ServiceServerLimits, LetsGoOfARefusedClientThatKeepsSending) {
  ServiceServer server(*service_);
  std::string error;
  ASSERT_TRUE(server.listen(0, error)) << error;
  const int fd = rawClient(portOf(server), "POST /api/email/app/login HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                           "Content-Type: application/json\r\nContent-Length: 1073741824\r\n\r\n");
  ASSERT_GE(fd, 0);
  ASSERT_EQ(answerStatus(fd), 413);
  std::atomic<bool> ended = false;
  std::size_t sent = 0;
  std::thread client([&] {
    const std::string chunk(1u << 20, '{');
    for (ssize_t n = 0; sent < (512u << 20) && (n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL)) > 0;) {
      sent += static_cast<std::size_t>(n);
    }
    ended = true;
  });
  const bool letGo = test::pumpUntil([&] { return ended.load(); });
  if (!letGo) ::shutdown(fd, SHUT_RDWR);  // the client's send returns
  client.join();
  ::close(fd);
  EXPECT_TRUE(letGo) << "still held after " << (sent >> 20) << " MiB";
  // The bound, and what the two sides' socket buffers hold.
  EXPECT_LT(sent, std::size_t{96} << 20);
  EXPECT_TRUE(test::pumpUntil([&] { return server.connections() == 0; }));
}

// A sign-in over a raw connection: its answer's status (503 when the service is busy).
int signInStatus(int port) {
  const std::string body = R"({"username":"nobody@example.com","password":"guess"})";
  const int fd = rawClient(port, "POST /api/email/app/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                 "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  const int status = answerStatus(fd);
  ::close(fd);
  return status;
}

// A sign-in over a raw connection with this body: the answer's body (the server ends the
// connection after it), read on the test's main loop.
Json signInAnswer(int port, const Json& body) {
  const std::string text = body.dump();
  const int fd = rawClient(port, "POST /api/email/app/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                 "Content-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text);
  std::string received;
  (void)test::pumpUntil([&] {
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
    return n == 0;
  });
  ::close(fd);
  const auto head = received.find("\r\n\r\n");
  return Json::parse(head == std::string::npos ? std::string() : received.substr(head + 4), nullptr, false);
}

// Over HTTP as the program speaks it: the device token of a first sign-in lets that device
// in at once while a guesser keeps the account at its longest wait; without it the
// device waits.
TEST_F(ServiceServerLimits, ADeviceTokenPassesAGuessersBackOff) {
  ASSERT_TRUE(service_->accounts().addAccount("ann@example.com", "Ann-pw-12345"));
  ServiceServer server(*service_);
  std::string error;
  ASSERT_TRUE(server.listen(0, error)) << error;
  const int port = portOf(server);
  const Json first = signInAnswer(port, {{"username", "ann@example.com"}, {"password", "Ann-pw-12345"}});
  ASSERT_EQ(first["result"], 1) << first.dump();
  const Json token = first["vdata"]["device_token"];
  ASSERT_TRUE(token.is_string()) << first.dump();
  for (int i = 0; i < 30; ++i) {
    now_ += AccountProtocol::kMaxSignInWait;
    ASSERT_EQ(signInAnswer(port, {{"username", "ann@example.com"}, {"password", "guess"}})["errorid"],
              errorid::kWrongPassword)
        << i;
  }
  const Json device =
      signInAnswer(port, {{"username", "ann@example.com"}, {"password", "Ann-pw-12345"}, {"device_token", token}});
  EXPECT_EQ(device["result"], 1) << device.dump();
  EXPECT_EQ(device["vdata"]["device_token"], token);
  EXPECT_EQ(signInAnswer(port, {{"username", "ann@example.com"}, {"password", "Ann-pw-12345"}})["errorid"],
            errorid::kTooManyTries);
}

// Body bytes are counted as they arrive, not as declared: uploads that declare the largest
// body and send nothing leave room for everyone else, a large body is for a signed-in
// client only, and a body that stops coming is ended.
TEST_F(ServiceServerLimits, CountsBodiesAsTheyArrive) {
  ServerLimits limits;
  limits.bodyStallTimeout = std::chrono::milliseconds(300);
  ServiceServer server(*service_, limits);
  std::string error;
  ASSERT_TRUE(server.listen(0, error)) << error;
  const auto declare = [&](const std::string& cookie) {
    return rawClient(portOf(server), "POST /api/data/v1/upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
                                         (cookie.empty() ? "" : "Cookie: " + cookie + "\r\n") +
                                         "Content-Length: " + std::to_string(CloudService::kMaxBody - 1) + "\r\n\r\n");
  };
  struct Case {
    const char* name;
    std::string cookie;
    int status;  // of the declaration; 0: none, the body is waited for
  };
  const Case cases[] = {{"signed in", "sid=ann", 0}, {"no session", "", 413}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> held;
    for (int i = 0; i < 4; ++i) {
      held.push_back(declare(c.cookie));
      ASSERT_GE(held.back(), 0);
    }
    if (c.status != 0) {
      for (const int fd : held) EXPECT_EQ(answerStatus(fd), c.status);
    }
    EXPECT_EQ(signInStatus(portOf(server)), 200);
    // A body that brings nothing more is ended.
    if (c.status == 0) EXPECT_TRUE(endedByServer(held.front()));
    for (const int fd : held) ::close(fd);
  }
}

// What arrives is bounded over all bodies at once: past it an upload is told the service
// is busy, and the others go on.
TEST_F(ServiceServerLimits, BoundsTheBodyBytesHeldAtOnce) {
  ServerLimits limits;
  limits.maxBodyBytesInFlight = 1u << 20;
  ServiceServer server(*service_, limits);
  std::string error;
  ASSERT_TRUE(server.listen(0, error)) << error;
  constexpr int kUploads = 3;
  const std::string part(512u << 10, '[');
  std::vector<int> uploads;
  std::vector<std::thread> senders;
  for (int i = 0; i < kUploads; ++i) {
    uploads.push_back(rawClient(portOf(server), "POST /api/data/v1/upload HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                "Content-Type: application/json\r\nCookie: sid=ann\r\nContent-Length: " +
                                                    std::to_string(2 * part.size()) + "\r\n\r\n"));
    ASSERT_GE(uploads.back(), 0);
    // Sent beside the main loop: a refused upload's send fails, which ends its sender.
    senders.emplace_back([fd = uploads.back(), &part] {
      for (std::size_t sent = 0; sent < part.size();) {
        const ssize_t n = ::send(fd, part.data() + sent, part.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
      }
    });
  }
  int busy = 0;
  EXPECT_TRUE(test::pumpUntil([&] {
    for (int& fd : uploads) {
      char head[16] = {};
      if (fd < 0 || ::recv(fd, head, sizeof head - 1, MSG_DONTWAIT | MSG_PEEK) < 12) continue;
      busy += std::string(head).rfind("HTTP/1.1 503", 0) == 0 ? 1 : 0;
      ::shutdown(fd, SHUT_RDWR);
      fd = -1 - fd;  // kept for the close below
    }
    return busy > 0;
  }));
  for (std::thread& t : senders) t.join();
  for (const int fd : uploads) ::close(fd < 0 ? -1 - fd : fd);
  // Their bytes are given back once the service sees them go.
  EXPECT_TRUE(test::pumpUntil([&] { return signInStatus(portOf(server)) == 200; }));
}

// One client that holds every connection, and opens them again as they are ended, does
// not shut the program out: a full server ends a connection that only holds its place,
// whatever the client sent on it, and the program's sign-in is answered. What a live
// session has open, its socket and an upload still coming, is never what makes room.
TEST_F(ServiceServerLimits, AnswersTheProgramWhileAnotherClientHoldsEveryConnection) {
  rlimit own{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
  constexpr std::size_t kHeld = ServerLimits::kMaxConnections + 20;  // the client's, over the cap
  // Both ends of every connection are in this process.
  if (own.rlim_max < 2 * kHeld + 200) GTEST_SKIP() << "this test needs " << 2 * kHeld + 200 << " descriptors";
  const rlimit raised{own.rlim_max, own.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &raised), 0);
  ASSERT_TRUE(service_->accounts().addAccount("ann@example.com", "Ann-pw-12345"));
  struct Case {
    const char* name;
    std::string sent;  // on each of the client's connections
  };
  const Case cases[] = {
      {"idle connections", ""},
      // Each is answered 413 at once, then drained until it ends.
      {"sign-ins refused from their headers",
       "POST /api/email/app/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
       "Content-Length: 70000\r\n\r\n"},
      {"uploads without a session, still in their body",
       "POST /api/data/v1/upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
       "Content-Length: 60000\r\n\r\n" + std::string(16u << 10, '[')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerLimits limits;
    limits.maxConnections = ServerLimits::kMaxConnections;
    // Held by their place only, not by how long a body may take.
    limits.smallBodyTimeout = limits.bodyStallTimeout = limits.bodyTimeout;
    ServiceServer server(*service_, limits);
    std::string error;
    ASSERT_TRUE(server.listen(0, error)) << error;
    std::string url = server.baseUrl() + "ws";
    url.replace(0, 4, "ws");
    Client socket(url, "sid=ann");
    ASSERT_TRUE(test::pumpUntil([&] { return socket.failed || !socket.frames.empty(); }));
    ASSERT_FALSE(socket.failed);
    const int upload = rawClient(portOf(server), "POST /api/data/v1/upload HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                 "Content-Type: application/json\r\nCookie: sid=ann\r\n"
                                                 "Content-Length: 1000000\r\n\r\n[");
    ASSERT_GE(upload, 0);
    std::vector<int> held;
    const auto refill = [&] {
      // The ended ones are opened again, all of them, while the server takes them.
      std::erase_if(held, [](int fd) {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        ::close(fd);
        return true;
      });
      while (held.size() < kHeld) {
        held.push_back(rawClient(portOf(server), c.sent));
        if (held.back() < 0) return false;
        if (held.size() % 64 == 0) (void)test::pumpPending();  // past the listener's queue
      }
      return test::pumpUntil([&] { return server.connections() >= limits.maxConnections; });
    };
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      ASSERT_TRUE(refill());
      const Json answer = signInAnswer(portOf(server), {{"username", "ann@example.com"}, {"password", "Ann-pw-12345"}});
      EXPECT_TRUE(answer.is_object() && answer["result"] == 1) << answer.dump();
    }
    EXPECT_EQ(soup_websocket_connection_get_state(socket.connection), SOUP_WEBSOCKET_STATE_OPEN);
    char byte = 0;
    const ssize_t got = ::recv(upload, &byte, 1, MSG_DONTWAIT);
    EXPECT_TRUE(got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) << "the session's upload was ended";
    ::close(upload);
    for (const int fd : held) ::close(fd);
  }
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &own), 0);
}

// Where the kernel has no socket diagnostics, a client's owner is read from its tables of
// every socket of the machine, which other programs make as long as they like. A queue
// of connections (as another user's stream of them: each is turned away) costs a read of
// the tables per round of them, off the loop, not one for each on it: the program's
// request behind the queue is answered within the time the program gives it. The queued
// clients are IPv6 sockets, so each is found only after the whole IPv4 table.
TEST_F(ServiceServerLimits, AnswersBehindAQueueOfConnectionsWhenTheTablesAreLong) {
  constexpr std::size_t kOthers = 20'000;  // other programs' connections: 40,000 rows
  constexpr int kQueued = 250;             // within the listener's queue of 256
  constexpr std::chrono::seconds kProgramWaits{15};
  test::HeldSockets others(kOthers);
  ASSERT_TRUE(others.ready());
  ServerLimits limits;
  limits.ownerLookup = OwnerLookup::procTables;
  ServiceServer server(*service_, limits);
  std::string error;
  ASSERT_TRUE(server.listen(0, error)) << error;
  sockaddr_in6 mapped{};
  mapped.sin6_family = AF_INET6;
  mapped.sin6_port = htons(static_cast<uint16_t>(portOf(server)));
  ASSERT_EQ(::inet_pton(AF_INET6, "::ffff:127.0.0.1", &mapped.sin6_addr), 1);
  // Queued before the server takes any: each left at once, so no owner is told for it.
  for (int i = 0; i < kQueued; ++i) {
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&mapped), sizeof mapped), 0);
    ::close(fd);
  }
  const int program = rawClient(portOf(server), "GET /api/contantus HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  ASSERT_GE(program, 0);
  EXPECT_EQ(answerStatus(program, kProgramWaits), 200);
  ::close(program);
}

// A full server ends the fresh connections that sent nothing in the order they came. A
// sign-in whose body follows its headers a moment later is as fresh as they are: a stream
// of them opened after it ends the older ones, not the sign-in, which is answered.
TEST_F(ServiceServerLimits, ASplitSignInOutlivesAStreamOfFreshConnections) {
  ServerLimits limits;
  limits.maxConnections = 40;
  ServiceServer server(*service_, limits);
  std::string error;
  ASSERT_TRUE(server.listen(0, error)) << error;
  const auto ended = [](int fd) {
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
  };
  std::vector<int> fresh;
  for (std::size_t i = 0; i < limits.maxConnections; ++i) {
    fresh.push_back(rawClient(portOf(server), ""));
    ASSERT_GE(fresh.back(), 0);
  }
  ASSERT_TRUE(test::pumpUntil([&] { return server.connections() >= limits.maxConnections; }));
  const std::string body = R"({"username":"nobody@example.com","password":"guess"})";
  const int signIn = rawClient(portOf(server), "POST /api/email/app/login HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                               "Content-Type: application/json\r\nContent-Length: " +
                                                   std::to_string(body.size()) + "\r\n\r\n");
  ASSERT_GE(signIn, 0);
  // Taken in place of the oldest, and its headers read.
  ASSERT_TRUE(test::pumpUntil([&] { return ended(fresh.front()); }));
  (void)test::pumpPending();
  const std::size_t newer = limits.maxConnections / 2;
  for (std::size_t i = 0; i < newer; ++i) {
    fresh.push_back(rawClient(portOf(server), ""));
    ASSERT_GE(fresh.back(), 0);
  }
  // Each of them took the place of one.
  ASSERT_TRUE(test::pumpUntil([&] {
    return static_cast<std::size_t>(std::count_if(fresh.begin(), fresh.end(), ended)) + (ended(signIn) ? 1 : 0) ==
           newer + 1;
  }));
  EXPECT_FALSE(ended(signIn)) << "the sign-in was ended to make room";
  ASSERT_TRUE(test::sendAll(signIn, body));
  EXPECT_EQ(answerStatus(signIn), 200);
  ::close(signIn);
  for (const int fd : fresh) ::close(fd);
}

// A socket is no request: the deadlines of its upgrade end with it. Every request
// deadline is short here, so an idle connection opened after the socket is cut well after
// the socket's own deadlines would have passed; the socket still hears of changes.
TEST_F(ServiceServerLimits, ASocketOutlivesTheRequestDeadlines) {
  ServerLimits limits;
  limits.headersTimeout = limits.bodyTimeout = limits.answerTimeout = std::chrono::milliseconds(200);
  ServiceServer server(*service_, limits);
  std::string error;
  ASSERT_TRUE(server.listen(0, error)) << error;
  std::string url = server.baseUrl() + "ws";
  url.replace(0, 4, "ws");
  Client ann(url, "sid=ann");
  ASSERT_TRUE(test::pumpUntil([&] { return ann.failed || !ann.frames.empty(); }));
  ASSERT_FALSE(ann.failed);
  for (int round = 0; round < 2; ++round) {
    const int idle = rawClient(portOf(server), "");
    ASSERT_GE(idle, 0);
    EXPECT_TRUE(endedByServer(idle));
    ::close(idle);
  }
  EXPECT_EQ(soup_websocket_connection_get_state(ann.connection), SOUP_WEBSOCKET_STATE_OPEN);
  ASSERT_TRUE(service_->sync().put("ann", RecordKind::note, Json{{"c_id", "n-1"}}));
  EXPECT_TRUE(test::pumpUntil([&] { return ann.frames.size() == 2; }));
}

// Sign-in relays need no session: past their share, an upgrade is refused as busy.
TEST_F(ServiceServerLimits, RefusesTheRelayPastItsShare) {
  ServerLimits limits;
  limits.maxConnections = 200;
  ServiceServer server(*service_, limits);
  std::string error;
  ASSERT_TRUE(server.listen(0, error)) << error;
  const std::string upgrade =
      "GET /ws?ac=login&cid=key HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
      "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
  std::vector<int> relays;
  for (std::size_t i = 0; i < limits.maxRelaySockets; ++i) {
    relays.push_back(rawClient(portOf(server), upgrade));
    ASSERT_GE(relays.back(), 0);
    ASSERT_EQ(answerStatus(relays.back()), 101) << "relay " << i + 1;
  }
  const int past = rawClient(portOf(server), upgrade);
  ASSERT_GE(past, 0);
  EXPECT_EQ(answerStatus(past), 503);
  ::close(past);
  // One relay leaves: its place is free again.
  ::close(relays.back());
  relays.pop_back();
  EXPECT_TRUE(test::pumpUntil([&] {
    const int again = rawClient(portOf(server), upgrade);
    const int status = answerStatus(again);
    if (status == 101) relays.push_back(again); else ::close(again);
    return status == 101;
  }));
  for (const int fd : relays) ::close(fd);
}

}  // namespace
}  // namespace moravin::service
