// The service program against what any local process (or a web page through the
// loopback address) may send it over raw sockets: each case ends in a refusal, never in
// the end of the service, a wedge or a body held in memory, and the service answers a
// plain request afterwards.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "service/account_protocol.h"
#include "support/build_dirs.h"
#include "support/other_user.h"
#include "support/raw_http.h"
#include "support/service_process.h"
#include "support/temp_home.h"

namespace moravin::service {
namespace {

using test::answerTo;
using test::connectTo;
using test::roundTrip;
using test::sendAll;
using test::ServiceProcess;
using test::statusOn;

std::string get(const std::string& target, const std::string& headers = "Host: 127.0.0.1\r\n") {
  return "GET " + target + " HTTP/1.1\r\n" + headers + "Connection: close\r\n\r\n";
}

std::string post(const std::string& path, const std::string& headers, const std::string& body) {
  return "POST /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

std::string upgrade(const std::string& query, const std::string& headers = "") {
  return "GET /ws?" + query +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" +
         headers + "\r\n";
}

// Whether a plain request is answered 200, tried again while the service is still full
// (it lets its clients go as it notices them leave), for at most 30 s.
bool answersSoon(int port) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    if (roundTrip(port, get("/api/contantus")) == 200) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

// The most memory the process has held, in bytes (0 when it cannot be read).
std::size_t peakMemory(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}

class ServiceLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = (home_.home() / "service").string();
    ASSERT_EQ(::mkdir(data_.c_str(), 0700), 0);
    service_ = std::make_unique<ServiceProcess>(data_);
    port_ = service_->waitPort();
    ASSERT_GT(port_, 0) << "the service did not start";
  }

  // Whether the service still runs and answers a plain request.
  bool answers() {
    return roundTrip(port_, get("/api/contantus")) == 200 && ::waitpid(service_->pid(), nullptr, WNOHANG) == 0;
  }
  std::string log() const {
    std::ifstream in(data_ + "/service.log");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  test::TempHome home_;
  std::string data_;
  std::unique_ptr<ServiceProcess> service_;
  int port_ = 0;
};

TEST_F(ServiceLimits, AnswersOnlyThisMachineAndTheProgramsOwnSockets) {
  struct Case {
    const char* name;
    std::string request;
    int status;
  };
  const std::string port = std::to_string(port_);
  const Case cases[] = {
      {"its address", get("/api/contantus", "Host: 127.0.0.1:" + port + "\r\n"), 200},
      {"its name", get("/api/contantus", "Host: LocalHost:" + port + "\r\n"), 200},
      {"a name rebound to its address", get("/api/contantus", "Host: rebound.example:" + port + "\r\n"), 403},
      {"its address as a subdomain", get("/api/contantus", "Host: 127.0.0.1.rebound.example\r\n"), 403},
      {"the program's relay", upgrade("ac=login&cid=key-1"), 101},
      {"a web page's relay", upgrade("ac=login&cid=key-1", "Origin: https://page.example\r\n"), 403},
      {"a relay key that is not UTF-8", upgrade("ac=login&cid=%FF"), 400},
      {"a relay key that is cut UTF-8", upgrade("ac=login&cid=%E4%B8"), 400},
      // Unauthorised only for a session that is not there: the program signs out on it.
      {"a relay without its key", upgrade("ac=login"), 400},
      {"a notification socket without a session", upgrade("uname=a", "Cookie: sid=none\r\n"), 401},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(roundTrip(port_, c.request), c.status);
    ASSERT_TRUE(answers());
  }
}

// Another user of the machine who knows the port and an address gets no answer at all:
// each of its connections is closed unread, so it asks for no code, spends none of the
// tries of the code the owner holds and opens no socket. The owner's code still works.
TEST_F(ServiceLimits, AnswersOnlyTheUserWhoStartedIt) {
  if (!test::canBeOtherUser()) GTEST_SKIP() << "only root can run a client as another user";
  const std::string program = "Host: 127.0.0.1\r\nX-Moravin-Client: desktop\r\n";
  ASSERT_EQ(roundTrip(port_, get("/api/email/app/register/code?email=owner%40example.com", program)), 200);
  const std::string mailed = "registration code for owner@example.com: ";
  const std::string before = log();
  ASSERT_NE(before.find(mailed), std::string::npos) << before;
  const std::string code = before.substr(before.find(mailed) + mailed.size(), 6);
  const auto registration = [](const std::string& code) {
    return post("api/email/app/register", "Content-Type: application/json\r\n",
                R"({"email":"owner@example.com","verifycode":")" + code +
                    R"(","password":"long enough","nickname":"Owner"})");
  };
  std::string wrong = code;
  wrong[0] = wrong[0] == '9' ? '0' : static_cast<char>(wrong[0] + 1);
  struct Case {
    const char* name;
    std::string request;
    int times;
  };
  const Case cases[] = {
      {"a code for another address", get("/api/email/app/register/code?email=other%40example.com", program), 1},
      {"wrong codes for the owner's address", registration(wrong), AccountProtocol::kCodeTriesAtOnce + 1},
      {"a sign-in relay", upgrade("ac=login&cid=key-1"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < c.times; ++i) {
      const int answered = test::runAsOtherUser([&] { return roundTrip(port_, c.request) / 100; });
      ASSERT_EQ(answered, 0) << "answered with a " << answered << "xx status";
    }
  }
  const std::string after = log();
  EXPECT_EQ(after.find("other@example.com"), std::string::npos) << after;
  EXPECT_EQ(after.find("socket opened"), std::string::npos) << after;
  EXPECT_NE(answerTo(port_, registration(code)).find(R"("result":1)"), std::string::npos);
}

// What a web page in the user's browser can send the loopback address without a
// preflight is refused from its headers: never parsed, counted or logged as a request.
// The program's own requests pass.
TEST_F(ServiceLimits, RefusesWhatAWebPageSends) {
  const std::string signIn = R"({"username":"owner@example.com","password":"guess"})";
  const std::string page = "Origin: https://evil.example\r\nSec-Fetch-Site: cross-site\r\n";
  struct Case {
    const char* name;
    std::string request;
    int status;
  };
  const Case cases[] = {
      {"a no-cors fetch sign-in", post("api/email/app/login", page + "Content-Type: text/plain;charset=UTF-8\r\n", signIn), 403},
      {"a text/plain form sign-in", post("api/email/app/login", page + "Content-Type: text/plain\r\n", signIn + "="), 403},
      {"an <img> code request",
       get("/api/email/app/register/code?email=owner%40example.com",
           "Host: 127.0.0.1\r\nSec-Fetch-Site: cross-site\r\nSec-Fetch-Dest: image\r\n"),
       403},
      {"a form posting a reset code",
       post("api/email/app/retrievepwd", page + "Content-Type: application/x-www-form-urlencoded\r\n",
            "email=owner%40example.com&code=000000&password=x"),
       403},
      // Without a browser's headers, still nothing a page could send.
      {"a code request without the program's header", get("/api/email/app/register/code?email=owner%40example.com"), 403},
      {"a sign-in that is not JSON", post("api/email/app/login", "Content-Type: text/plain\r\n", signIn), 415},
  };
  for (int round = 0; round < 25; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ASSERT_EQ(roundTrip(port_, c.request), c.status);
    }
  }
  const std::string log = this->log();
  EXPECT_EQ(log.find("api/email/app"), std::string::npos) << log;
  EXPECT_EQ(log.find("code for"), std::string::npos) << log;

  // The program's own: its header, JSON bodies, and a typed-in address (Sec-Fetch-Site: none).
  const std::string program = "X-Moravin-Client: desktop\r\n";
  EXPECT_EQ(roundTrip(port_, get("/api/email/app/register/code?email=owner%40example.com", "Host: 127.0.0.1\r\n" + program)), 200);
  EXPECT_EQ(roundTrip(port_, post("api/email/app/login", "Content-Type: application/json\r\n", signIn)), 200);
  EXPECT_EQ(roundTrip(port_, get("/api/contantus", "Host: 127.0.0.1\r\nSec-Fetch-Site: none\r\n")), 200);
  // A multipart upload of the program's is answered, not refused for its type.
  EXPECT_EQ(roundTrip(port_, post("api/users/account/change/avatar", program + "Content-Type: multipart/form-data; boundary=b\r\n",
                                  "--b--\r\n")),
            200);
}

// A socket carries no client data: a relay that sends one endless message, a text frame
// without its end and then 64 KiB continuation frames, is closed long before 64 MiB, and
// its fragments are not held.
TEST_F(ServiceLimits, ClosesASocketThatSendsAnEndlessMessage) {
  const int fd = connectTo(port_, 10);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(sendAll(fd, upgrade("ac=login&cid=key-1")));
  ASSERT_EQ(statusOn(fd), 101);
  const std::size_t before = peakMemory(service_->pid());
  // Masked with a zero key, as a client must mask: the payload stays as it is.
  const auto frame = [](unsigned char first, std::size_t size) {
    std::string out{static_cast<char>(first), static_cast<char>(0x80 | 127)};
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((size >> shift) & 0xFF);
    return out + std::string(4, '\0') + std::string(size, 'a');
  };
  const std::string fragment = frame(0x00, 64u << 10);  // a continuation, not the last
  bool cut = !sendAll(fd, frame(0x01, 64u << 10));      // a text frame, not the last
  std::size_t sent = 0;
  for (; !cut && sent < (64u << 20); sent += fragment.size()) cut = !sendAll(fd, fragment);
  // Ended by the service: its close (or a reset) comes, then the end.
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
  }
  const int ended = n == 0 || errno != EAGAIN;
  ::close(fd);
  EXPECT_TRUE(ended) << "still open after " << sent << " bytes";
  EXPECT_LT(sent, std::size_t{64} << 20);
  EXPECT_LT(peakMemory(service_->pid()) - before, std::size_t{16} << 20) << "the fragments were held";
  EXPECT_TRUE(answers());
}

// One request per connection, and every answer says so: a client that sent more on the
// same connection learns from the first answer that the rest went unread.
TEST_F(ServiceLimits, AnswersOneRequestPerConnectionAndSaysSo) {
  const int fd = connectTo(port_, 10);
  ASSERT_GE(fd, 0);
  const std::string one = "GET /api/contantus HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ASSERT_TRUE(sendAll(fd, one + one + one));
  std::string received;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) received.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  std::size_t answers = 0;
  for (auto at = received.find("HTTP/1.1 "); at != std::string::npos; at = received.find("HTTP/1.1 ", at + 1)) ++answers;
  EXPECT_EQ(answers, 1u) << received;
  std::string lower = received;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  EXPECT_NE(lower.find("\r\nconnection: close\r\n"), std::string::npos) << received;
}

TEST_F(ServiceLimits, RefusesABodyOverItsCapFromItsHeaders) {
  struct Case {
    const char* name;
    std::string head;
  };
  const Case cases[] = {
      {"an upload declared at 1 TiB",
       "POST /api/data/v1/upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: 1099511627776\r\n\r\n[{"},
      {"a sign-in of 1 MiB", "POST /api/email/app/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: 1048576\r\n\r\n{"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(roundTrip(port_, c.head), 413);  // answered without the rest of the body
  }

  // A chunked body is counted as it comes: 256 MiB of nested arrays, cut off near the cap.
  const std::size_t before = peakMemory(service_->pid());
  const int fd = connectTo(port_, 10);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(sendAll(fd, "POST /api/data/v1/upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"));
  const std::string chunk = "100000\r\n" + std::string(1u << 20, '[') + "\r\n";
  for (int i = 0; i < 256 && sendAll(fd, chunk); ++i) {
  }
  const int status = statusOn(fd);
  ::close(fd);
  EXPECT_TRUE(status == 413 || status == 0) << status;  // or cut off while sending
  // Held whole, the body alone would have taken 256 MiB more; cut at the cap, its 16 MiB
  // and the copies of a growing buffer (kept a while in a sanitizer build) stay far below.
  EXPECT_LT(peakMemory(service_->pid()) - before, std::size_t{128} << 20) << "the body was held";

  EXPECT_TRUE(answers());
}

TEST_F(ServiceLimits, StopsCleanlyWhenAskedTo) {
  const int status = service_->stop();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string log = this->log();
  EXPECT_NE(log.find("moravin-service: stopped"), std::string::npos) << log;
  EXPECT_EQ(log.find("CRITICAL"), std::string::npos) << log;
}

// A service started under the usual soft limit of 1,024 descriptors takes what the hard
// limit allows.
TEST(ServiceDescriptors, RaisesItsSoftLimit) {
  rlimit own{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
  if (own.rlim_max <= 1024) GTEST_SKIP() << "the hard limit is no higher";
  const rlimit low{1024, own.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  test::TempHome home;
  const std::string data = (home.home() / "service").string();
  ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
  ServiceProcess service(data);  // inherits the low limit
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &own), 0);
  ASSERT_GT(service.waitPort(), 0);
  rlimit its{};
  ASSERT_EQ(::prlimit(service.pid(), RLIMIT_NOFILE, nullptr, &its), 0);
  EXPECT_EQ(its.rlim_cur, own.rlim_max);
}

// The service's environment for a case that leaves it without descriptors: in a sanitizer
// build, UBSan's dynamic-type check needs two descriptors (a pipe) to read a vtable, and
// reports every object it checks then as "invalid vptr"; that check is suppressed for this
// service only (vptr_without_descriptors.supp), every other check stays. A plain build's
// service reads nothing of it.
std::vector<std::string> withoutDescriptorsEnvironment() {
  const char* own = std::getenv("UBSAN_OPTIONS");
  const std::string options = own != nullptr && *own != '\0' ? std::string(own) + ":" : std::string();
  return {"UBSAN_OPTIONS=" + options + "suppressions=" + moravin::test::sourceDir() +
          "/tests/service/vptr_without_descriptors.supp"};
}

// Under the usual limit of 1,024 descriptors, more clients than that come and go; once
// they left, the service answers again. Each case has a service of its own.
TEST(ServiceDescriptors, KeepAcceptingOnceClientsLeave) {
  struct Case {
    const char* name;
    rlim_t limit;
    std::string request;  // sent on each connection
  };
  const Case cases[] = {
      {"idle connections", 1024, ""},
      {"sign-in relay sockets", 1024, upgrade("ac=login&cid=key")},
      {"idle connections past the descriptors", 200, ""},
  };
  constexpr int kClients = 1100;
  rlimit own{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
  if (own.rlim_max < kClients + 100) GTEST_SKIP() << "this test needs " << kClients + 100 << " descriptors";
  const rlimit raised{own.rlim_max, own.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &raised), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempHome home;
    const std::string data = (home.home() / "service").string();
    ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
    ServiceProcess service(data, withoutDescriptorsEnvironment());
    const int port = service.waitPort();
    ASSERT_GT(port, 0);
    const rlimit low{c.limit, c.limit};
    ASSERT_EQ(::prlimit(service.pid(), RLIMIT_NOFILE, &low, nullptr), 0);
    std::vector<int> clients;
    // A wedged service leaves connections waiting in its queue: the first that does not
    // connect ends the round.
    for (int i = 0; i < kClients; ++i) {
      const int fd = connectTo(port, 2);
      if (fd < 0) break;
      clients.push_back(fd);
      if (!c.request.empty()) (void)sendAll(fd, c.request);
    }
    for (const int fd : clients) ::close(fd);
    EXPECT_TRUE(answersSoon(port)) << "after " << clients.size() << " clients";
    if (::waitpid(service.pid(), nullptr, WNOHANG) != 0) {
      std::ifstream in(data + "/service.log");
      ADD_FAILURE() << "the service ended: " << std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &own), 0);
}

}  // namespace
}  // namespace moravin::service
