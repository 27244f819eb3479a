// The requests that wait on a password hash, over a real loopback socket with the hash
// threads held on a hook: the rest of the service answers meanwhile; what needs no hash
// (an unknown address, a wrong code) never waits for one, so a flood of it leaves the
// owner's sign-in its place, and a finished hash is answered while such a flood goes on;
// and a queued job whose client left costs no hash.
#include <gtest/gtest.h>
#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "service/service_server.h"
#include "service_fixture.h"
#include "support/main_loop.h"
#include "support/raw_http.h"

namespace moravin::service {
namespace {

constexpr const char* kOwnerAddress = "owner@example.com";
constexpr const char* kOwnerPassword = "Owner-pw-1234";

std::string post(const std::string& path, const std::string& body) {
  return "POST /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string signIn(const std::string& email, const std::string& password) {
  return post("api/email/app/login", nlohmann::ordered_json{{"username", email}, {"password", password}}.dump());
}

// The whole answer to `text` on a fresh connection ("" when none came).
std::string exchange(int port, const std::string& text) {
  const int fd = test::connectTo(port, 60);
  if (fd < 0) return "";
  std::string answer;
  if (test::sendAll(fd, text)) {
    char buffer[4096];
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return answer;
}

int statusOf(const std::string& answer) { return answer.size() > 12 ? std::stoi(answer.substr(9, 3)) : 0; }

nlohmann::ordered_json bodyOf(const std::string& answer) {
  const auto start = answer.find("\r\n\r\n");
  return nlohmann::ordered_json::parse(start == std::string::npos ? "" : answer.substr(start + 4), nullptr, false);
}

class HashQueueTest : public ServiceFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ServiceFixture::SetUp());
    ASSERT_TRUE(service_->accounts().addAccount(kOwnerAddress, kOwnerPassword));
    hashing_ = [this] {
      std::unique_lock lock(mutex_);
      ++hashes_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return !holding_; });
    };
    std::string error;
    server_ = std::make_unique<ServiceServer>(*service_);
    ASSERT_TRUE(server_->listen(0, error)) << error;
    port_ = std::stoi(server_->baseUrl().substr(server_->baseUrl().rfind(':') + 1));
  }
  void TearDown() override {
    release();
    for (std::thread& t : clients_) t.join();
    server_.reset();
  }

  // Sends `text` from a thread of its own; its answer lands in `*answer`, `answered` counts.
  void send(const std::string& text, std::string* answer) {
    clients_.emplace_back([this, text, answer] {
      *answer = exchange(port_, text);
      ++answered_;
    });
  }
  // Holds every hash thread: two sign-ins of the owner wait on the hook.
  bool holdEveryHashThread() {
    {
      std::lock_guard lock(mutex_);
      holding_ = true;
    }
    for (std::string& answer : held_) send(signIn(kOwnerAddress, kOwnerPassword), &answer);
    return test::pumpUntil([this] {
      std::lock_guard lock(mutex_);
      return hashes_ >= static_cast<int>(HashPool::kThreads);
    });
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      holding_ = false;
    }
    changed_.notify_all();
  }
  int hashes() {
    std::lock_guard lock(mutex_);
    return hashes_;
  }

  std::unique_ptr<ServiceServer> server_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  int hashes_ = 0;  // hashes begun
  std::vector<std::thread> clients_;
  std::atomic<int> answered_{0};
  std::string held_[HashPool::kThreads];
};

TEST_F(HashQueueTest, APlainRequestIsAnsweredWhileEveryHashThreadIsHeld) {
  ASSERT_TRUE(holdEveryHashThread());
  std::string plain;
  send("GET /api/contantus HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", &plain);
  ASSERT_TRUE(test::pumpUntil([&] { return answered_.load() == 1; })) << "the plain request waited for a hash";
  EXPECT_EQ(statusOf(plain), 200);
  release();
  ASSERT_TRUE(test::pumpUntil([&] { return answered_.load() == 3; }));
  for (const std::string& answer : held_) EXPECT_EQ(bodyOf(answer)["result"], 1);
}

// Forty clients send what costs no hash while both hash threads are busy: none of them is
// told the service is busy, and the owner's sign-in, sent behind them, gets in.
TEST_F(HashQueueTest, AFloodThatNeedsNoHashLeavesTheOwnersSignInItsPlace) {
  struct Case {
    const char* name;
    std::function<std::string(int i)> request;
    int queued;  // of the flood, at most this many wait for a hash thread (a code's first tries)
  };
  ASSERT_EQ(Json::parse(service_->handle(request("GET", "api/email/app/register/code?email=neo@example.com")).body)["result"], 1);
  ASSERT_EQ(Json::parse(service_->handle(request("GET", std::string("api/email/app/retrievepwd/code?email=") + kOwnerAddress)).body)["result"], 1);
  const Case cases[] = {
      {"sign-ins to unknown addresses",
       [](int i) { return signIn("nobody" + std::to_string(i) + "@example.com", "guess"); }, 0},
      {"registrations with a wrong code",
       [](int i) {
         return post("api/email/app/register",
                     Json{{"email", "neo@example.com"}, {"password", "Neo-pw-12345"}, {"verifycode", std::to_string(100000 + i)}}
                         .dump());
       },
       static_cast<int>(AccountProtocol::kCodeTriesAtOnce)},
      {"resets with a wrong code",
       [](int i) {
         return post("api/email/app/retrievepwd", Json{{"username", kOwnerAddress},
                                                      {"newpassword", "Other-pw-1234"},
                                                      {"newpassword2", "Other-pw-1234"},
                                                      {"verifycode", std::to_string(100000 + i)}}
                                                     .dump());
       },
       static_cast<int>(AccountProtocol::kCodeTriesAtOnce)},
  };
  constexpr int kFlood = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answered_ = 0;
    ASSERT_TRUE(holdEveryHashThread());
    std::vector<std::string> flood(kFlood);
    for (int i = 0; i < kFlood; ++i) send(c.request(i), &flood[i]);
    EXPECT_TRUE(test::pumpUntil([&] { return answered_.load() >= kFlood - c.queued; }))
        << answered_.load() << " answered while the hash threads were held";
    std::string owner;
    send(signIn(kOwnerAddress, kOwnerPassword), &owner);
    release();
    ASSERT_TRUE(test::pumpUntil([&] { return answered_.load() == kFlood + 1 + static_cast<int>(HashPool::kThreads); }));
    for (std::thread& t : clients_) t.join();
    clients_.clear();
    for (const std::string& answer : flood) EXPECT_EQ(statusOf(answer), 200) << answer;
    EXPECT_EQ(bodyOf(owner)["result"], 1) << owner;
    {
      std::lock_guard lock(mutex_);
      hashes_ = 0;
    }
  }
}

// Clients that re-send a sign-in to an unknown address (answered at once, no hash) as soon
// as each answer begins, watched from the test's own main loop, which is the service's
// too: over loopback a request or an answer is always there to read, so the loop is never
// idle while they run.
class BusyClients {
 public:
  BusyClients(int port, int count) : port_(port), watches_(static_cast<std::size_t>(count), 0) {
    for (std::size_t i = 0; i < watches_.size(); ++i) send(i);
  }
  BusyClients(const BusyClients&) = delete;
  BusyClients& operator=(const BusyClients&) = delete;
  ~BusyClients() {
    for (const guint watch : watches_) {
      if (watch != 0) g_source_remove(watch);
    }
    for (const int fd : fds_) ::close(fd);
  }

  // Answers received so far.
  [[nodiscard]] int answered() const { return answered_; }
  // No more requests after the ones on their way.
  void stop() { running_ = false; }

 private:
  struct Slot {
    BusyClients* clients;
    std::size_t index;
  };

  void send(std::size_t i) {
    const int fd = test::connectTo(port_, 10);
    const std::string body =
        nlohmann::ordered_json{{"username", "nobody" + std::to_string(answered_) + "@example.com"}, {"password", "guess"}}
            .dump();
    if (fd < 0 || !test::sendAll(fd, post("api/email/app/login", body))) {
      if (fd >= 0) ::close(fd);
      watches_[i] = 0;
      return;
    }
    fds_.insert(fd);
    watches_[i] = g_unix_fd_add_full(
        G_PRIORITY_DEFAULT, fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](gint fd, GIOCondition, gpointer data) -> gboolean {
          const Slot slot = *static_cast<Slot*>(data);
          char buffer[4096];
          (void)::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);  // its answer began, or the end came
          ::close(fd);
          slot.clients->fds_.erase(fd);
          ++slot.clients->answered_;
          slot.clients->watches_[slot.index] = 0;
          if (slot.clients->running_) slot.clients->send(slot.index);
          return G_SOURCE_REMOVE;
        },
        new Slot{this, i}, [](gpointer data) { delete static_cast<Slot*>(data); });
  }

  int port_;
  std::vector<guint> watches_;  // per client, its answer's watch; 0: none
  std::set<int> fds_;           // open
  bool running_ = true;
  int answered_ = 0;
};

// Both hash threads finish their sign-ins while forty clients keep the main loop busy with
// requests that need no hash: the sign-ins are answered, not left until the loop is idle.
TEST_F(HashQueueTest, ASignInIsAnsweredWhileClientsKeepTheLoopBusy) {
  ASSERT_TRUE(holdEveryHashThread());
  constexpr int kClients = 40;
  BusyClients busy(port_, kClients);
  ASSERT_TRUE(test::pumpUntil([&] { return busy.answered() >= kClients; }));
  release();
  EXPECT_TRUE(test::pumpUntil([&] { return answered_.load() == static_cast<int>(HashPool::kThreads); }))
      << "the finished sign-ins waited for the loop to be idle";
  busy.stop();
  for (const std::string& answer : held_) EXPECT_TRUE(bodyOf(answer).is_object() && bodyOf(answer)["result"] == 1) << answer;
}

// Sign-ins queued behind busy hash threads whose clients then hung up are not hashed.
TEST_F(HashQueueTest, AQueuedSignInWhoseClientLeftCostsNoHash) {
  ASSERT_TRUE(holdEveryHashThread());
  constexpr int kLeaving = 10;
  for (int i = 0; i < kLeaving; ++i) {
    const int fd = test::connectTo(port_, 10);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(test::sendAll(fd, signIn(kOwnerAddress, kOwnerPassword)));
    ::close(fd);
  }
  release();
  std::string owner;
  send(signIn(kOwnerAddress, kOwnerPassword), &owner);
  ASSERT_TRUE(test::pumpUntil([&] { return answered_.load() == 1 + static_cast<int>(HashPool::kThreads); }));
  EXPECT_EQ(bodyOf(owner)["result"], 1);
  // Every connection answered and gone: each leaving sign-in has had its turn.
  ASSERT_TRUE(test::pumpUntil([&] { return server_->connections() == 0; }));
  EXPECT_EQ(hashes(), static_cast<int>(HashPool::kThreads) + 1) << "a sign-in whose client left was hashed";
}

}  // namespace
}  // namespace moravin::service
