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
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/utils/wire_text/wire_text.h"
#include "service/account_protocol.h"
#include "service/service_store.h"
#include "service/sync_protocol.h"
#include "support/service_process.h"
#include "support/temp_home.h"

namespace moravin::service {
namespace {

using test::ServiceProcess;

using Json = nlohmann::ordered_json;

constexpr int kRounds = 16;
constexpr int kMaxAcksBeforeKill = 12;
constexpr int kMaxKillDelayMicros = 20'000;
// What the service logs once it deleted the rows upload pages replaced.
constexpr const char* kDeletedSaid = "replaced rows deleted";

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

// The lines of the log at `path` that say `what`.
int logLines(const std::string& path, const std::string& what) {
  std::ifstream in(path);
  int seen = 0;
  for (std::string line; std::getline(in, line);) seen += line.find(what) != std::string::npos ? 1 : 0;
  return seen;
}

// Waits until the log at `path` says `what` more than `before` times, for a minute at most.
bool waitForLog(const std::string& path, const std::string& what, int before) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (logLines(path, what) <= before) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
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

// Pages of large notes made from older versions, the service killed as soon as each page
// is answered: the kill meets the deletes of what the page replaced, which come after
// the answer. The answered page is all there after the kill, and the rows it left to
// delete are deleted by the next start, with no other page sent.
TEST(ServiceCrash, AKillDuringAPagesDeletesLosesNothingAndTheNextStartDeletesWhatItLeft) {
  constexpr int kNotes = 6;
  constexpr int kRoundsOfPages = 3;
  test::TempHome home;
  const std::string data = (home.home() / "service").string();
  ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
  const std::string path = data + "/service.db";
  // A note of about 400 KB; a page merges each with its current version, which it then
  // retires with the two versions it pushes out: some 7 MB to delete, two steps or more.
  std::string body;
  for (int i = 0; body.size() < 400'000; ++i) body += "Line " + std::to_string(i) + " of a long note\n";
  const auto noteId = [](int n) { return "crash-note-" + std::to_string(n); };
  const auto note = [&](int n, const std::string& text, std::int64_t from) {
    return Json{{"c_id", noteId(n)}, {"s_account_id", 0}, {"title", "Long"},
                {"content", WireText::encode(text).text}, {"status", 1}, {"last_time", from}};
  };
  {
    std::string error;
    auto store = ServiceStore::open(path, error);
    ASSERT_TRUE(store) << error;
    AccountProtocol accounts(*store, {});
    ASSERT_TRUE(accounts.addSession("sid=crash", "mid-crash"));
    SyncProtocol sync(*store);
    for (int n = 0; n < kNotes; ++n) {
      std::vector<Json> versions;
      for (std::int64_t v = 0; v < ServiceStore::kMaxVersions; ++v) {
        versions.push_back(note(n, body + "version " + std::to_string(v), 0));
      }
      ASSERT_TRUE(sync.putMany("mid-crash", RecordKind::note, versions));
    }
  }
  // With no service running: the time of each note's current version, and the rows
  // nobody sees that wait to be deleted.
  const auto look = [&](std::vector<std::int64_t>& times, std::vector<std::string>& texts) {
    std::string error;
    auto store = ServiceStore::open(path, error);
    EXPECT_TRUE(store) << error;
    if (!store) return -1;
    times.clear();
    texts.clear();
    for (int n = 0; n < kNotes; ++n) {
      const auto row = store->record("mid-crash", RecordKind::note, noteId(n));
      times.push_back(row ? row->time : 0);
      texts.push_back(row ? WireText::decode(row->body.value("content", "")).text : "");
    }
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(store->database(),
                       "SELECT (SELECT COUNT(*) FROM records WHERE mid >= char(1) AND mid < char(2)) + "
                       "(SELECT COUNT(*) FROM versions WHERE mid >= char(1) AND mid < char(2))",
                       -1, &count, nullptr);
    const int retired = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
    sqlite3_finalize(count);
    return retired;
  };
  std::vector<std::int64_t> times;
  std::vector<std::string> texts;
  int killsDuringDeletes = 0;
  for (int round = 0; round < kRoundsOfPages; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(look(times, texts), 0);
    const std::string line = "added in round " + std::to_string(round);
    Json page = {{"jdata", Json::array()}, {"upload_ids", Json::object()}};
    for (int n = 0; n < kNotes; ++n) {
      // Made from the version before the current one, with a line of its own.
      page["jdata"].push_back(note(n, body + line, times[static_cast<std::size_t>(n)] - 1).dump());
      page["upload_ids"][noteId(n)] = "crash-page-upload-" + std::to_string(round) + "-" + std::to_string(n);
    }
    {
      ServiceProcess service(data);
      const int port = service.waitPort();
      ASSERT_GT(port, 0) << "the service did not start";
      const HttpReply reply = http(port, "POST", "api/note/upload", "sid=crash", page.dump());
      ::kill(service.pid(), SIGKILL);
      ASSERT_EQ(reply.status, 200);
      ASSERT_EQ(Json::parse(reply.body, nullptr, false)["vdata"]["count"], kNotes) << reply.body.substr(0, 300);
      service.kill();
    }
    const int left = look(times, texts);
    if (left > 0) ++killsDuringDeletes;
    for (int n = 0; n < kNotes; ++n) {
      EXPECT_NE(texts[static_cast<std::size_t>(n)].find(line), std::string::npos) << "an answered page was lost: " << n;
    }
    if (left > 0) {
      // Started again, and left to itself: what the kill left goes.
      const std::string log = data + "/service.log";
      const int said = logLines(log, kDeletedSaid);
      ServiceProcess again(data);
      ASSERT_GT(again.waitPort(), 0) << "the service did not restart after the kill";
      ASSERT_TRUE(waitForLog(log, kDeletedSaid, said))
          << "the restarted service did not delete what the kill left";
      again.kill();
      EXPECT_EQ(look(times, texts), 0);
    }
  }
  EXPECT_GT(killsDuringDeletes, 0) << "no kill met a page's deletes: each page was answered only after them";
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
