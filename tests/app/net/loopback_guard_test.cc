// The clients' plain connections on this machine, against other users of it: account
// secrets go only to a listener the kernel says is the user's own, whatever loopback name
// the address gave (another user's program on [::1], on 127.0.0.2 or on the service's port
// while the service is away hears not a byte, and the caller reads why), and another user
// who holds every source port of 127.0.0.1 toward the service's port does not keep the
// program from signing in. Other users are played by a child under the uid of nobody
// (root only); the program runs in a network of its own (private_network_main.cc).
#include "net/loopback_guard.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fakes/cloud_fixture.h"
#include "net/http/service_reach.h"
#include "net/ws/ws_client.h"
#include "res/language/language_service.h"
#include "support/other_user.h"
#include "support/private_network.h"
#include "support/service_process.h"
#include "support/temp_home.h"

namespace moravin {
namespace {

using Json = nlohmann::ordered_json;
using test::CapturedLog;
using test::Outcome;

constexpr const char* kPassword = "Secret-pw-2931";
constexpr const char* kRefusalLogged = "refused before anything was sent";

// A descriptor closed when it goes.
struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

std::uint16_t portOf(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                            : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
}

// A listening socket on `address` ("127.0.0.2", "::1"): port 0 is one the system picks.
int listenOn(const std::string& address, std::uint16_t port) {
  sockaddr_storage at{};
  socklen_t size = 0;
  if (auto* in = reinterpret_cast<sockaddr_in*>(&at); ::inet_pton(AF_INET, address.c_str(), &in->sin_addr) == 1) {
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    size = sizeof *in;
  } else if (auto* in6 = reinterpret_cast<sockaddr_in6*>(&at); ::inet_pton(AF_INET6, address.c_str(), &in6->sin6_addr) == 1) {
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    size = sizeof *in6;
  } else {
    return -1;
  }
  const int fd = ::socket(at.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&at), size) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads the connections `fds` (from index 2 on) while they have something, closing those
// that ended; adds what came to `bytes`.
void readConnections(std::vector<pollfd>& fds, long& bytes, bool drain) {
  for (std::size_t i = 2; i < fds.size();) {
    char buffer[4096];
    if (!drain && fds[i].revents == 0) {
      ++i;
      continue;
    }
    const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, drain ? MSG_DONTWAIT : 0);
    if (n > 0) {
      bytes += n;
      if (!drain) ++i;
      continue;
    }
    if (n < 0 && drain && errno == EAGAIN) {
      ++i;
      continue;
    }
    ::close(fds[i].fd);
    fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// Another user's program listening on `address`: it takes every connection and counts
// what arrives on them until told to stop.
class StrangerListener final {
 public:
  struct Heard {
    int connections = -1;
    long bytes = -1;
  };

  explicit StrangerListener(std::string address) {
    int up[2] = {-1, -1};
    int down[2] = {-1, -1};
    if (::pipe2(up, O_CLOEXEC) != 0 || ::pipe2(down, O_CLOEXEC) != 0) return;
    reports_.fd = up[0];
    stop_.fd = down[1];
    child_ = test::startAsOtherUser([address, report = up[1], stop = down[0], parentEnds = std::array{up[0], down[1]}] {
      for (const int end : parentEnds) ::close(end);  // or the stop would never be seen
      const int listener = listenOn(address, 0);
      if (listener < 0) return 1;
      const std::uint16_t port = portOf(listener);
      if (::write(report, &port, sizeof port) != sizeof port) return 1;
      std::vector<pollfd> fds = {{listener, POLLIN, 0}, {stop, POLLIN, 0}};
      Heard heard{0, 0};
      for (;;) {
        if (::poll(fds.data(), fds.size(), 60'000) <= 0) return 2;  // nobody asked it to stop
        if (fds[1].revents != 0) break;
        if ((fds[0].revents & POLLIN) != 0) {
          const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
          if (connection >= 0) {
            ++heard.connections;
            fds.push_back({connection, POLLIN, 0});
          }
        }
        readConnections(fds, heard.bytes, false);
      }
      // What arrived before the stop but was not read yet counts too.
      ::fcntl(listener, F_SETFL, O_NONBLOCK);
      for (int connection; (connection = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
        ++heard.connections;
        fds.push_back({connection, POLLIN, 0});
      }
      readConnections(fds, heard.bytes, true);
      return ::write(report, &heard, sizeof heard) == sizeof heard ? 0 : 1;
    });
    ::close(up[1]);
    ::close(down[0]);
    if (::read(reports_.fd, &port_, sizeof port_) != sizeof port_) port_ = 0;
  }
  StrangerListener(const StrangerListener&) = delete;
  StrangerListener& operator=(const StrangerListener&) = delete;
  ~StrangerListener() { stop(); }

  // 0 when it could not listen.
  [[nodiscard]] std::uint16_t port() const { return port_; }

  Heard stop() {
    if (child_ < 0) return heard_;
    stop_.reset();
    if (::read(reports_.fd, &heard_, sizeof heard_) != sizeof heard_) heard_ = {};
    EXPECT_EQ(test::waitForOtherUser(child_), 0);
    child_ = -1;
    return heard_;
  }

 private:
  pid_t child_ = -1;
  Fd reports_;
  Fd stop_;
  std::uint16_t port_ = 0;
  Heard heard_;
};

// The user's own server on 127.0.0.1 that takes a connection only once its request is
// there (TCP_DEFER_ACCEPT), as a busy service does late: the connection is checked while it
// still waits at the listener. Answers one request with a success envelope.
class LateOwnServer final {
 public:
  LateOwnServer() : listener_(listenOn("127.0.0.1", 0)) {
    const int wait = 30;  // seconds a connection may wait for its request
    ::setsockopt(listener_.fd, IPPROTO_TCP, TCP_DEFER_ACCEPT, &wait, sizeof wait);
    thread_ = std::thread([this] { serveOne(); });
  }
  ~LateOwnServer() {
    ::shutdown(listener_.fd, SHUT_RDWR);  // ends a poll still waiting
    thread_.join();
  }

  [[nodiscard]] std::uint16_t port() const { return portOf(listener_.fd); }
  // The request as it arrived; complete once the client has its answer.
  [[nodiscard]] std::string request() const { return request_; }

 private:
  void serveOne() {
    pollfd waiting{listener_.fd, POLLIN, 0};
    if (::poll(&waiting, 1, 30'000) != 1) return;
    Fd connection(::accept4(listener_.fd, nullptr, nullptr, SOCK_CLOEXEC));
    if (connection.fd < 0) return;
    timeval limit{30, 0};
    ::setsockopt(connection.fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string text;
    const std::regex length("content-length: *([0-9]+)", std::regex::icase);
    for (;;) {
      char buffer[4096];
      const ssize_t n = ::recv(connection.fd, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      text.append(buffer, static_cast<std::size_t>(n));
      const std::size_t end = text.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      std::smatch found;
      const std::size_t body = std::regex_search(text, found, length) ? std::stoul(found[1]) : 0;
      if (text.size() >= end + 4 + body) break;
    }
    request_ = text;
    const std::string envelope = R"({"result":1,"vdata":"ok"})";
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                               std::to_string(envelope.size()) + "\r\nConnection: close\r\n\r\n" + envelope;
    ::send(connection.fd, answer.data(), answer.size(), MSG_NOSIGNAL);
  }

  Fd listener_;
  std::string request_;
  std::thread thread_;
};

class LoopbackGuardTest : public test::CloudFixture {
 protected:
  // A sign-in to `base`, as the sign-in page sends it, of the account signed in here.
  Outcome signInTo(const std::string& base) {
    base_.emplace(base);
    RequestOptions<> login;
    login.data = Json{{"username", "ann@example.com"}, {"password", kPassword}};
    return call(base + "api/email/app/login", RequestType::post, login);
  }
};

TEST_F(LoopbackGuardTest, AccountSecretsGoOverPlainHttpOnlyToTheUsersOwnListener) {
  signIn("sid=abc");
  {
    SCOPED_TRACE("the user's own server, checked before it took the connection");
    LateOwnServer own;
    const Outcome out = signInTo("http://127.0.0.1:" + std::to_string(own.port()) + "/");
    EXPECT_TRUE(out.succeeded) << out.errordesc;
    EXPECT_NE(own.request().find(kPassword), std::string::npos);
    EXPECT_EQ(ServiceReach::state(), ServiceReach::State::answered);
  }
  EXPECT_FALSE(CapturedLog::contains(kRefusalLogged));
  if (!test::canBeOtherUser()) GTEST_SKIP() << "only root can listen as another user";

  struct Case {
    const char* name;
    const char* strangerOn;  // where another user's program listens
    const char* host;        // what the address names
  };
  const Case kCases[] = {
      {"localhost (::1 answers it)", "::1", "localhost"},
      {"[::1]", "::1", "[::1]"},
      {"127.0.0.2", "127.0.0.2", "127.0.0.2"},
      {"127.0.0.1 while the user's service is away", "127.0.0.1", "127.0.0.1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CapturedLog::clear();
    StrangerListener stranger(c.strangerOn);
    ASSERT_NE(stranger.port(), 0);
    const Outcome out = signInTo(std::string("http://") + c.host + ":" + std::to_string(stranger.port()) + "/");
    EXPECT_FALSE(out.succeeded);
    EXPECT_EQ(out.errordesc, LanguageService::tr("serviceNotOwn"));
    EXPECT_EQ(ServiceReach::state(), ServiceReach::State::refused) << "what failed by it can say why";
    EXPECT_TRUE(CapturedLog::contains(kRefusalLogged));
    const StrangerListener::Heard heard = stranger.stop();
    EXPECT_GE(heard.connections, 1) << "the program did connect";
    EXPECT_EQ(heard.bytes, 0) << "and sent nothing, neither the password nor the cookie";
  }
}

// The notification socket carries the cookie in its upgrade request.
TEST_F(LoopbackGuardTest, TheNotificationSocketGoesOnlyToTheUsersOwnListener) {
  struct Result {
    bool done = false;
    bool open = false;
    std::string error;
  };
  const auto connect = [](const std::string& url) {
    auto result = std::make_shared<Result>();
    WsClient::Handlers handlers;
    handlers.onOpen = [result] { result->done = result->open = true; };
    handlers.onConnectFailed = [result](const std::string& error, unsigned) {
      result->done = true;
      result->error = error;
    };
    auto client = WsClient::connect(url, {{"cookie", "sid=abc"}}, 15, handlers);
    EXPECT_TRUE(test::pumpUntil([&] { return result->done; }));
    client->close();
    return *result;
  };
  std::string own = cloud_.baseUrl();
  own.replace(0, 4, "ws");  // http://127.0.0.1:port/ -> ws://127.0.0.1:port/
  EXPECT_TRUE(connect(own + "ws").open);
  if (!test::canBeOtherUser()) GTEST_SKIP() << "only root can listen as another user";

  StrangerListener stranger("::1");
  ASSERT_NE(stranger.port(), 0);
  const Result refused = connect("ws://[::1]:" + std::to_string(stranger.port()) + "/ws");
  EXPECT_FALSE(refused.open);
  EXPECT_NE(refused.error.find("not this user's own"), std::string::npos) << refused.error;
  const StrangerListener::Heard heard = stranger.stop();
  EXPECT_GE(heard.connections, 1);
  EXPECT_EQ(heard.bytes, 0);
}

// Holds every source port of 127.0.0.1 toward 127.0.0.1:`port`: connects until the kernel
// has none left, reports how many it holds on `report` and keeps them until `stop` ends.
int holdEverySourcePort(std::uint16_t port, int report, int stop) {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
  int count = 0;  // the connections stay open until this process ends
  for (;;) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 3;  // out of descriptors before the kernel ran out of ports
    const timeval bound{20, 0};  // a connect the service never answers gives up
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
      ++count;
      continue;
    }
    if (errno == EADDRNOTAVAIL) break;
    return 4;
  }
  if (::write(report, &count, sizeof count) != sizeof count) return 1;
  char byte = 0;
  while (::read(stop, &byte, 1) > 0) {
  }
  return 0;
}

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(LoopbackGuardTest, AnotherUserHoldingEverySourcePortToTheServiceDoesNotKeepTheProgramOut) {
  if (!test::canBeOtherUser() || !test::inPrivateNetwork()) {
    GTEST_SKIP() << "only root can hold another user's connections, in a network of this program's own";
  }
  // A thousand source ports: holding all of them takes a moment, not the 28,232 of the
  // kernel's usual range. The program's own network has its own range.
  test::SourcePortRange narrow(41000, 41999);
  ASSERT_TRUE(narrow.applied());
  test::TempHome home;
  const std::string data = (home.home() / "service").string();
  ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
  test::ServiceProcess service(data);
  const int port = service.waitPort();
  ASSERT_GT(port, 0);
  base_.emplace(service.baseUrl());

  // The account, made before the other user comes.
  const std::string email = "ann@example.com";
  ASSERT_TRUE(call(service.baseUrl() + "api/email/app/register/code?email=ann%40example.com", RequestType::get).succeeded);
  const std::regex mailed("registration code for ann@example\\.com: ([0-9]{6})");
  std::smatch found;
  std::string log;
  ASSERT_TRUE(test::pumpUntil([&] {
    log = fileText(data + "/service.log");
    return std::regex_search(log, found, mailed);
  }));
  RequestOptions<> registration;
  registration.data =
      Json{{"email", email}, {"verifycode", found[1].str()}, {"password", kPassword}, {"nickname", "Ann"}};
  const Outcome registered = call(service.baseUrl() + "api/email/app/register", RequestType::post, registration);
  ASSERT_TRUE(registered.succeeded) << registered.errordesc;

  int up[2] = {-1, -1};
  int down[2] = {-1, -1};
  ASSERT_EQ(::pipe2(up, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(down, O_CLOEXEC), 0);
  Fd reports(up[0]);
  Fd stop(down[1]);
  const pid_t other = test::startAsOtherUser([port, report = up[1], hold = down[0], parentEnds = std::array{up[0], down[1]}] {
    for (const int end : parentEnds) ::close(end);
    return holdEverySourcePort(static_cast<std::uint16_t>(port), report, hold);
  });
  ::close(up[1]);
  ::close(down[0]);
  int held = 0;
  ASSERT_EQ(::read(reports.fd, &held, sizeof held), static_cast<ssize_t>(sizeof held));
  EXPECT_GT(held, 900);
  {
    // What the other user did: a connection from 127.0.0.1, as any program makes it, fails.
    Fd probe(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_NE(::connect(probe.fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    EXPECT_EQ(errno, EADDRNOTAVAIL);
  }

  RequestOptions<> login;
  login.data = Json{{"username", email}, {"password", kPassword}};
  const Outcome out = call(service.baseUrl() + "api/email/app/login", RequestType::post, login);
  EXPECT_TRUE(out.succeeded) << out.errordesc;
  EXPECT_TRUE(out.payload && out.payload->contains("cookie"));

  stop.reset();
  EXPECT_EQ(test::waitForOtherUser(other), 0);
}

}  // namespace
}  // namespace moravin
