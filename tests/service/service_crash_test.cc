// The service program is killed with SIGKILL many times while a client uploads: in most
// rounds right after a chosen number of acknowledged uploads (so the kill meets the
// service at work however fast the machine is), in the others at a random moment, start-up
// included. After each kill a restarted service must hold every upload it acknowledged,
// as it was sent. The schedule comes from a fixed seed, so a failure repeats.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "service/account_protocol.h"
#include "service/service_store.h"
#include "support/service_process.h"
#include "support/temp_home.h"

namespace moravin::service {
namespace {

using test::ServiceProcess;

using Json = nlohmann::ordered_json;

constexpr int kRounds = 16;
constexpr int kMaxAcksBeforeKill = 12;
constexpr int kMaxKillDelayMicros = 20'000;

struct HttpReply {
  int status = 0;  // 0: no answer (refused, reset, cut short)
  std::string body;
};

// One request over a fresh loopback connection ("Connection: close"), read to its end.
HttpReply http(int port, const std::string& method, const std::string& path, const std::string& cookie,
               const std::string& body) {
  HttpReply reply;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return reply;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval timeout{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return reply;
  }
  const std::string head = method + " /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\ncookie: " +
                           cookie + "\r\nContent-Type: application/json\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body;
  std::size_t sent = 0;
  while (sent < head.size()) {
    const ssize_t n = ::send(fd, head.data() + sent, head.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      ::close(fd);
      return reply;
    }
    sent += static_cast<std::size_t>(n);
  }
  std::string in;
  char buffer[16384];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) in.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  const auto end = in.find("\r\n\r\n");
  if (in.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return reply;
  // A whole answer only: the length it announced has come.
  const auto lengthAt = in.find("Content-Length: ");
  if (lengthAt == std::string::npos || lengthAt > end) return reply;
  const std::size_t length = std::stoul(in.substr(lengthAt + 16));
  if (in.size() - end - 4 < length) return reply;
  reply.status = std::stoi(in.substr(9, 3));
  reply.body = in.substr(end + 4, length);
  return reply;
}

std::string record(int n) {
  return Json{{"sUniqueID", "crash_" + std::to_string(n)}, {"sContent", "line " + std::to_string(n)}}.dump();
}

TEST(ServiceCrash, EveryAcknowledgedUploadSurvivesAKill) {
  test::TempHome home;
  const std::string data = (home.home() / "service").string();
  {
    std::string error;
    ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
    auto store = ServiceStore::open(data + "/service.db", error);
    ASSERT_TRUE(store) << error;
    AccountProtocol accounts(*store, {});
    ASSERT_TRUE(accounts.addSession("sid=crash", "mid-crash"));
  }
  std::mt19937 random(4711);
  int next = 0;          // the next record to upload
  std::vector<int> acked;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ServiceProcess service(data);
    ASSERT_GT(service.pid(), 0);
    const bool atWork = round % 4 != 3;
    const int acksBeforeKill = std::uniform_int_distribution<int>(1, kMaxAcksBeforeKill)(random);
    const int delay = std::uniform_int_distribution<int>(0, kMaxKillDelayMicros)(random);
    std::atomic<int> roundAcks{0};
    std::atomic<bool> killed{false};
    std::thread killer([&] {
      if (atWork) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (roundAcks.load() < acksBeforeKill && std::chrono::steady_clock::now() < until) {
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(delay));
      ::kill(service.pid(), SIGKILL);
      killed = true;
    });
    const int port = atWork ? service.waitPort() : 0;
    if (atWork) {
      ASSERT_GT(port, 0) << "the service did not start";
    }
    while (port > 0 && !killed.load()) {
      const int n = next++;
      const HttpReply reply = http(port, "POST", "api/data/v1/upload", "sid=crash", Json{{"jdata", {record(n)}}}.dump());
      if (reply.status == 0) break;  // killed on the way: not acknowledged
      const Json envelope = Json::parse(reply.body, nullptr, false);
      ASSERT_EQ(envelope.value("result", 0), 1) << reply.body;
      acked.push_back(n);
      ++roundAcks;
    }
    killer.join();
    service.kill();

    // Restarted, the service holds every acknowledged record as it was sent.
    ServiceProcess again(data);
    const int checkPort = again.waitPort();
    ASSERT_GT(checkPort, 0) << "the service did not restart after the kill";
    for (std::size_t from = 0; from < acked.size(); from += 300) {
      Json ids = Json::array();
      for (std::size_t i = from; i < std::min(acked.size(), from + 300); ++i) {
        ids.push_back("crash_" + std::to_string(acked[i]) + "-0");
      }
      const HttpReply reply = http(checkPort, "POST", "api/data/v2/download", "sid=crash", Json{{"jid", ids}}.dump());
      ASSERT_EQ(reply.status, 200);
      const Json list = Json::parse(reply.body, nullptr, false)["vdata"]["list"];
      ASSERT_EQ(list.size(), ids.size()) << "acknowledged uploads were lost";
      for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& stored = list[i]["cd_data_curr"]["json_data"];
        EXPECT_EQ(stored["sContent"], "line " + std::to_string(acked[from + i]));
      }
    }
  }
  EXPECT_GT(acked.size(), static_cast<std::size_t>(kRounds));  // the kills met uploads, not an idle service
}

TEST(ServiceProgram, RefusesABodyOverTheCapAndKeepsServing) {
  test::TempHome home;
  const std::string data = (home.home() / "service").string();
  ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
  ServiceProcess service(data);
  const int port = service.waitPort();
  ASSERT_GT(port, 0);
  const HttpReply large = http(port, "POST", "api/data/v1/upload", "sid=x", std::string((16u << 20) + 1, ' '));
  // Refused from its headers: either the answer came before the rest was sent, or the
  // connection closed under the sender.
  if (large.status != 0) {
    EXPECT_EQ(large.status, 413);
    EXPECT_EQ(Json::parse(large.body, nullptr, false)["errorid"], 413);
  }
  const HttpReply after = http(port, "GET", "api/contantus", "", "");
  EXPECT_EQ(after.status, 200);
  EXPECT_EQ(::waitpid(service.pid(), nullptr, WNOHANG), 0) << "the service ended";
}

}  // namespace
}  // namespace moravin::service
