// The local service program (build/bin/moravin-service, passwords at their stored cost)
// answering a plain request (the contact record) over a fresh loopback connection.
// BM_PlainRequest/0: the service idle. BM_PlainRequest/8: while eight clients sign in
// without pause to accounts that exist (one each, stored at the service's own cost): four
// wrong passwords, then the right one, and again, so the account never backs off and
// every try is a full hash. Each iteration's time is the one request's; the counters give
// the median and the slowest, in milliseconds, and the sign-ins answered by a hash.
// BM_AnswerDuringMerge/<lines>/<kind>/<busy>: the same service answering a request every
// 10 ms while it takes a note upload that must be merged: two devices each added <lines>
// lines to a 100-line note (40,000 lines are some 2.7 MB), the first saved it again until
// the version both started from is the oldest of those kept, and the second upload is
// merged against the first. Kind 0 asks the contact record (no account), kind 1 the
// account's settings (read from the store, under the lock the upload takes to read and to
// store). With <busy> 2 the service is held to one CPU, on which two busy loops run while
// the upload is taken (the benchmark's own clients run on the other CPUs). Each
// iteration's time is the slowest answer while the upload was being taken; the counters
// give the median and the slowest answer over all iterations, and how long the merging
// upload took, in milliseconds.
// BM_AnswerDuringRecovery/<how>: the same service answering a request every 10 ms (the
// account's settings, under the store's lock) while a device recovers from a lost answer:
// its page of four notes of 40,000 lines (some 2.7 MB each), each saved 20 times by another
// device since the version it started from, which is the oldest kept. <how> 0: the page
// names each note's earlier upload (never stored) by a digest, as older programs do, which
// older services sought among the kept versions; 1: the device first asks for the receipts
// of its earlier uploads (not stored) and then sends the page again under new upload ids.
// Each iteration's time is the slowest answer during the recovery; the counters give the
// median and the slowest answer over all iterations, and how long the recovery took.
// BM_AnswerDuringTimeFill/<lines>/<busy>: the same service answering a request every
// 10 ms (the account's settings, under the store's lock) from the moment it listens on a
// database of an older build, whose kept versions it gives their time in the background:
// notes of 100 + <lines> lines (400: some 35 KB; 40,000: some 2.7 MB), 20 versions each,
// some 100 MB of versions in all. With <busy> 2 the service is held to one CPU, on which
// two busy loops run meanwhile (the benchmark's own clients run on the other CPUs). Each
// iteration's time is the slowest answer until the service logged that the versions had
// their time; the counters give the median and the slowest answer over all iterations,
// and how long the fill took from the start, in milliseconds.
// BM_StalePage/<KiB>/<how>: the service taking one upload page of 300 notes of <KiB>, every
// record stale (one line made from the first of its note's two versions, so each is merged
// against the second), while two other devices of the account ask for their settings (under
// the store's lock) every 10 ms. <how> 0: without upload ids; 1: with them; 2: the page
// names one such note 300 times (no client sends it: it is refused whole); 3: 60 notes that
// keep 20 versions each, made from the oldest, so the page's versions push out the oldest.
// Each iteration's time is the slowest answer another device got while the page was taken;
// the counters give the median and the slowest of those answers, how long the page took,
// and the service's resident memory before the page and at its peak, in MiB.
// BM_AnswerDuringRefusalPrune/<busy>/<what>: the same service started on a database of an
// older build that kept every refused upload receipt. <what> 0: 180,000 refusals of one
// account after 4,000 stored receipts; 1: 180,000 stored receipts of 180 notes, which it
// indexes (a copy made in batches). That account asks about one upload as the service
// starts (older services pruned the refusals in that question's transaction); two other
// sessions ask for their settings every 10 ms meanwhile. <busy> as above. Each
// iteration's time is the slowest answer of the two others until the account's refusals
// are down to what it keeps (0), or the service logged that the receipts were indexed
// (1); the counters give the median and the slowest answer over all iterations, and how
// long that took from the start (prune_ms), in milliseconds.
// BM_BaseVersion/<lines>: the store finding the version an upload was made from, the
// oldest of the 20 kept versions of a note of 100 + <lines> lines.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "app/utils/wire_text/wire_text.h"
#include "bench/common/bench_iterations.h"
#include "service/password_hash.h"
#include "service/service_store.h"
#include "service/sync_protocol.h"
#include "service/upload_receipts.h"
#include "support/raw_http.h"
#include "support/service_process.h"
#include "support/temp_home.h"

namespace {

using namespace moravin;

constexpr int kMaxGuessesEach = 2000;  // bounds a run whose benchmark loop never ends
constexpr const char* kPassword = "Bench-pw-1234";

std::string account(int i) { return "guesser" + std::to_string(i) + "@example.com"; }

void BM_PlainRequest(benchmark::State& state) {
  const int guessers = static_cast<int>(state.range(0));
  test::TempHome home;
  const std::string data = (home.home() / "service").string();
  ::mkdir(data.c_str(), 0700);
  {
    // The accounts, stored before the service opens the file.
    std::string error;
    auto store = service::ServiceStore::open(data + "/service.db", error);
    if (!store) {
      state.SkipWithError(error.c_str());
      return;
    }
    for (int i = 0; i < guessers; ++i) {
      const auto hash = service::PasswordHash::hash(kPassword, service::PasswordHash::Cost::interactive);
      if (!hash || !store->createAccount(account(i), *hash, "")) {
        state.SkipWithError("cannot store an account");
        return;
      }
    }
  }
  test::ServiceProcess service(data);
  const int port = service.waitPort();
  if (port == 0) {
    state.SkipWithError("the service did not start");
    return;
  }
  std::atomic<bool> stop{false};
  std::atomic<int> guesses{0};
  std::vector<std::thread> threads;
  const auto signIn = [](const std::string& email, const std::string& password) {
    const std::string body = R"({"username":")" + email + R"(","password":")" + password + R"("})";
    return "POST /api/email/app/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  };
  for (int i = 0; i < guessers; ++i) {
    threads.emplace_back([&, i] {
      const std::string wrong = signIn(account(i), "wrong-password");
      const std::string right = signIn(account(i), kPassword);
      for (int n = 0; n < kMaxGuessesEach && !stop.load(); ++n) {
        // Below the account's five free failures: the right password comes fifth.
        if (test::roundTrip(port, n % 5 == 4 ? right : wrong) == 0) return;
        ++guesses;
      }
    });
  }
  // The guesses are under way before the first measured request.
  while (guessers > 0 && guesses.load() < guessers) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  const std::string plain = "GET /api/contantus HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  std::vector<double> millis;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int status = test::roundTrip(port, plain);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (status != 200) {
      state.SkipWithError("the plain request was not answered");
      break;
    }
    state.SetIterationTime(took.count());
    millis.push_back(took.count() * 1000);
  }
  stop = true;
  for (std::thread& t : threads) t.join();
  if (millis.empty()) return;
  std::sort(millis.begin(), millis.end());
  state.counters["median_ms"] = millis[millis.size() / 2];
  state.counters["max_ms"] = millis.back();
  state.counters["guesses"] = guesses.load();
}
BENCHMARK(BM_PlainRequest)->Arg(0)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A whole request on a fresh connection that may take `seconds`; the answer's body ("" when
// none came), and its status in `status`. With `last`, only the answer's first `keep` bytes
// are kept and `*last` gets its last three: enough to know a large answer without holding
// it, as many at once would hold this program's memory.
std::string exchange(int port, const std::string& text, int seconds, int& status,
                     std::size_t keep = std::string::npos, std::string* last = nullptr) {
  status = 0;
  const int fd = test::connectTo(port, seconds);
  if (fd < 0) return {};
  std::string in;
  std::string tail;
  if (test::sendAll(fd, text)) {
    char buffer[65536];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
      const std::string_view got(buffer, static_cast<std::size_t>(n));
      in.append(got.substr(0, keep - std::min(keep, in.size())));
      if (last != nullptr) {
        tail.append(got.substr(got.size() - std::min<std::size_t>(got.size(), 3)));
        tail.erase(0, tail.size() - std::min<std::size_t>(tail.size(), 3));
      }
    }
  }
  ::close(fd);
  if (last != nullptr) *last = tail;
  const auto head = in.find("\r\n\r\n");
  if (in.rfind("HTTP/1.1 ", 0) != 0 || head == std::string::npos) return {};
  status = std::atoi(in.c_str() + 9);
  return in.substr(head + 4);
}

std::string post(const std::string& path, const std::string& cookie, const std::string& body) {
  return "POST /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nCookie: " + cookie +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A note upload of one note with `text`, made from the server version of time `from`.
std::string noteUpload(const std::string& cookie, const std::string& id, const std::string& text, std::int64_t from) {
  const nlohmann::ordered_json note = {{"c_id", id},       {"s_account_id", 0},
                                       {"title", "Bench"}, {"content", WireText::encode(text).text},
                                       {"status", 1},      {"last_time", from}};
  return post("api/note/upload", cookie, nlohmann::ordered_json{{"jdata", {note.dump()}}}.dump());
}

// `count` CPUs of the service's (the last this program may use, one at least, and one
// left at least) and busy loops on the first of them; this program's threads started
// after it keep off those CPUs. Nothing is held where there is no second CPU (ok() false).
class SharedCore final {
 public:
  explicit SharedCore(int count = 1) {
    if (::sched_getaffinity(0, sizeof own_, &own_) != 0 || CPU_COUNT(&own_) < 2) return;
    count = std::clamp(count, 1, CPU_COUNT(&own_) - 1);
    CPU_ZERO(&service_);
    for (int c = CPU_SETSIZE - 1; c >= 0 && CPU_COUNT(&service_) < count; --c) {
      if (!CPU_ISSET(c, &own_)) continue;
      if (cpu_ < 0) cpu_ = c;
      CPU_SET(c, &service_);
    }
    cpu_set_t others = own_;
    CPU_XOR(&others, &own_, &service_);
    (void)::sched_setaffinity(0, sizeof others, &others);
  }
  SharedCore(const SharedCore&) = delete;
  SharedCore& operator=(const SharedCore&) = delete;
  ~SharedCore() {
    stopLoops();
    (void)::sched_setaffinity(0, sizeof own_, &own_);
  }

  [[nodiscard]] bool ok() const { return cpu_ >= 0; }
  // Every thread of `pid` on the service's CPUs alone (the threads it starts later follow
  // the one that starts them).
  bool hold(pid_t pid) {
    const cpu_set_t one = service_;
    std::error_code error;
    int held = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
      if (::sched_setaffinity(std::stoi(task.path().filename().string()), sizeof one, &one) == 0) ++held;
    }
    return held > 0;
  }
  void startLoops(int count) {
    stop_ = false;
    for (int i = 0; i < count; ++i) {
      loops_.emplace_back([this] {
        const cpu_set_t one = only();
        (void)::pthread_setaffinity_np(::pthread_self(), sizeof one, &one);
        for (volatile unsigned long spin = 0; !stop_.load(std::memory_order_relaxed);) spin = spin + 1;
      });
    }
  }
  void stopLoops() {
    stop_ = true;
    for (std::thread& t : loops_) t.join();
    loops_.clear();
  }

 private:
  [[nodiscard]] cpu_set_t only() const {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu_, &one);
    return one;
  }

  cpu_set_t own_{};
  cpu_set_t service_{};
  int cpu_ = -1;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> loops_;
};

// A CPU for the service and `busyLoops` busy loops in `core`, where any are asked for;
// false, the run skipped, where the machine has one CPU only.
bool shareCore(benchmark::State& state, int busyLoops, std::optional<SharedCore>& core) {
  if (busyLoops == 0) return true;
  core.emplace();
  if (core->ok()) return true;
  state.SkipWithError("one CPU only: the service's cannot be shared apart from the clients'");
  return false;
}

// The store of the service in `data`, made with an account of `email` signed in under
// `cookie` (its password at the service's own cost), before the service opens it.
struct SignedIn {
  std::unique_ptr<service::ServiceStore> store;
  std::string mid;
};
std::optional<SignedIn> accountStore(const std::string& data, const char* email, const char* cookie, std::string& why) {
  SignedIn out;
  out.store = service::ServiceStore::open(data + "/service.db", why);
  const auto hash =
      out.store ? service::PasswordHash::hash(kPassword, service::PasswordHash::Cost::interactive) : std::nullopt;
  const auto mid = hash ? out.store->createAccount(email, *hash, "") : std::nullopt;
  if (!mid || !out.store->addSession(cookie, *mid)) {
    if (out.store) why = "cannot store the account";
    return std::nullopt;
  }
  out.mid = *mid;
  return out;
}

// Asks `asked` every 10 ms until `done`, at least once, as other devices might (back to
// back they would take the machine from the work under way); each answer's milliseconds
// go into `millis`. The slowest answer's seconds; `status` holds the last answer's status
// (the first that is not 200 ends the asking).
double slowestAnswer(int port, const std::string& asked, const std::atomic<bool>& done, std::vector<double>& millis,
                     int& status) {
  double slowest = 0;
  int answered = 0;
  for (auto next = std::chrono::steady_clock::now(); !done.load() || answered == 0;
       next += std::chrono::milliseconds(10)) {
    std::this_thread::sleep_until(next);
    const auto start = std::chrono::steady_clock::now();
    (void)exchange(port, asked, 300, status);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (status != 200) break;
    ++answered;
    millis.push_back(took.count() * 1000);
    slowest = std::max(slowest, took.count());
  }
  return slowest;
}

// Other sessions each asking their `asked` every 10 ms until `done`, each on a thread of
// its own: the longest any waited, in seconds, or nothing when any got an answer that is
// not 200. Every wait's milliseconds go into `millis`; each one's longest, in
// milliseconds, into `each` where given.
std::optional<double> othersWaited(int port, std::span<const std::string> asked, const std::atomic<bool>& done,
                                   std::vector<double>& millis, std::vector<double>* each = nullptr) {
  std::vector<double> slowest(asked.size(), 0);
  std::vector<int> statuses(asked.size(), 0);
  std::vector<std::vector<double>> waited(asked.size());
  std::vector<std::thread> askers;
  for (std::size_t k = 1; k < asked.size(); ++k) {
    askers.emplace_back([&, k] { slowest[k] = slowestAnswer(port, asked[k], done, waited[k], statuses[k]); });
  }
  slowest[0] = slowestAnswer(port, asked[0], done, waited[0], statuses[0]);
  for (std::thread& t : askers) t.join();
  for (const auto& w : waited) millis.insert(millis.end(), w.begin(), w.end());
  if (each != nullptr) {
    for (const double s : slowest) each->push_back(s * 1000);
  }
  if (std::any_of(statuses.begin(), statuses.end(), [](int s) { return s != 200; })) return std::nullopt;
  return *std::max_element(slowest.begin(), slowest.end());
}

// The counters of a run: the median and the slowest of the other answers, how many came,
// and the median of how long the work they waited beside took (`took`, in milliseconds).
void countAnswers(benchmark::State& state, std::vector<double>& millis, const char* tookName,
                  std::vector<double>& took) {
  if (millis.empty() || took.empty()) return;
  std::sort(millis.begin(), millis.end());
  std::sort(took.begin(), took.end());
  state.counters["median_ms"] = millis[millis.size() / 2];
  state.counters["max_ms"] = millis.back();
  state.counters["answers"] = static_cast<double>(millis.size());
  state.counters[tookName] = took[took.size() / 2];
}

// `count` lines of a note, the ids counted from `firstId`, each line's words `text(i)`.
std::string lines(int count, long long firstId, const std::function<std::string(int)>& text) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    const long long id = firstId + i;
    out += fmt::format("{}[id:{:013d}][tsp:{}]{}", i == 0 ? "" : "\n", id, 1710000000 + id % 1000, text(i));
  }
  return out;
}

void BM_AnswerDuringMerge(benchmark::State& state) {
  // The test suite's brief run only checks that it still runs: a small note will do.
  const int added = benchBrief() ? 2'000 : static_cast<int>(state.range(0));
  const bool signedIn = state.range(1) == 1;
  const int busyLoops = static_cast<int>(state.range(2));
  std::optional<SharedCore> core;
  if (!shareCore(state, busyLoops, core)) return;
  constexpr const char* kCookie = "sid=bench-merge";
  test::TempHome home;
  const std::string data = (home.home() / "service").string();
  ::mkdir(data.c_str(), 0700);
  if (std::string why; !accountStore(data, "merger@example.com", kCookie, why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  test::ServiceProcess service(data);
  const int port = service.waitPort();
  if (port == 0 || (core && !core->hold(service.pid()))) {
    state.SkipWithError(port == 0 ? "the service did not start" : "the service cannot be held to one CPU");
    return;
  }
  const std::string base = lines(100, 301000000000LL, [](int i) { return fmt::format("base line {}", i); });
  const std::string mine = base + "\n" + lines(added, 302000000000LL, [](int i) {
    return fmt::format("Line {} added on the first device, with some words", i);
  });
  const std::string theirs = base + "\n" + lines(added, 303000000000LL, [](int i) {
    return fmt::format("Line {} added on the second device, with some words", i);
  });
  const std::string asked = signedIn ? std::string("GET /api/users/config HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: ") +
                                           kCookie + "\r\nConnection: close\r\n\r\n"
                                     : "GET /api/contantus HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  std::vector<double> millis;
  std::vector<double> uploads;
  int round = 0;
  for (auto _ : state) {
    // A note of its own each round: made, then changed on the first device.
    const std::string id = "bench-note-" + std::to_string(round++);
    int status = 0;
    const auto made =
        nlohmann::ordered_json::parse(exchange(port, noteUpload(kCookie, id, base, 0), 60, status), nullptr, false);
    const auto from =
        made.is_discarded() ? nullptr : made.value("/vdata/list/0/last_time"_json_pointer, nlohmann::ordered_json());
    if (status != 200 || !from.is_number_integer()) {
      state.SkipWithError("the note was not stored");
      break;
    }
    // The first device saves its text until the version both started from is the oldest
    // kept once the merge is stored with the second device's own version.
    std::int64_t latest = from.get<std::int64_t>();
    for (std::int64_t save = 0; save < service::ServiceStore::kMaxVersions - 3 && status == 200; ++save) {
      const std::string answer = exchange(port, noteUpload(kCookie, id, mine, latest), 300, status);
      const auto got = nlohmann::ordered_json::parse(answer, nullptr, false);
      const auto time =
          got.is_discarded() ? nullptr : got.value("/vdata/list/0/last_time"_json_pointer, nlohmann::ordered_json());
      if (!time.is_number_integer()) status = 0;
      if (status == 200) latest = time.get<std::int64_t>();
    }
    if (status != 200) {
      state.SkipWithError("the first device's upload was not stored");
      break;
    }
    // The second device's upload, from the first version: merged.
    if (core) core->startLoops(busyLoops);
    std::atomic<bool> done{false};
    std::atomic<int> mergedStatus{0};
    const auto sent = std::chrono::steady_clock::now();
    std::thread second([&] {
      int s = 0;
      (void)exchange(port, noteUpload(kCookie, id, theirs, from.get<std::int64_t>()), 300, s);
      mergedStatus = s;
      done = true;
    });
    const double slowest = slowestAnswer(port, asked, done, millis, status);
    second.join();
    if (core) core->stopLoops();
    uploads.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
    if (status != 200 || mergedStatus.load() != 200) {
      state.SkipWithError("a request was not answered");
      break;
    }
    state.SetIterationTime(slowest);
  }
  countAnswers(state, millis, "upload_ms", uploads);
}
BENCHMARK(BM_AnswerDuringMerge)
    ->Args({40'000, 0, 0})
    ->Args({40'000, 1, 0})
    ->Args({40'000, 1, 2})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(3));

void BM_AnswerDuringRecovery(benchmark::State& state) {
  const bool receipts = state.range(0) == 1;
  constexpr int kNotes = 4;
  const int noteLines = benchBrief() ? 2'000 : 40'000;
  constexpr const char* kCookie = "sid=bench-recovery";
  test::TempHome home;
  const std::string data = (home.home() / "service").string();
  ::mkdir(data.c_str(), 0700);
  // Every round's notes, each saved by another device until the version the recovering
  // device started from is the oldest of those kept, stored before the service opens.
  const int rounds = static_cast<int>(state.max_iterations);
  std::vector<std::vector<std::pair<std::string, std::int64_t>>> notes(static_cast<std::size_t>(rounds));
  std::vector<std::string> devices(static_cast<std::size_t>(rounds * kNotes));
  {
    std::string why;
    std::optional<SignedIn> account = accountStore(data, "recovery@example.com", kCookie, why);
    if (!account) {
      state.SkipWithError(why.c_str());
      return;
    }
    const std::string mid = account->mid;
    service::SyncProtocol sync(*account->store);
    const std::string body =
        lines(noteLines, 301000000000LL, [](int i) { return fmt::format("Line {} of the note, with some words", i); });
    for (int round = 0; round < rounds; ++round) {
      for (int n = 0; n < kNotes; ++n) {
        const std::string id = fmt::format("bench-note-{}-{}", round, n);
        std::optional<std::int64_t> oldestKept;
        for (std::int64_t save = 0; save <= service::ServiceStore::kMaxVersions; ++save) {
          const std::string text = fmt::format("[id:0000000000001]Saved {} times\n", save) + body;
          const auto time = sync.put(mid, service::RecordKind::note,
                                     {{"c_id", id}, {"s_account_id", 0}, {"title", "Bench"},
                                      {"content", WireText::encode(text).text}, {"status", 1}});
          if (!time) {
            state.SkipWithError("cannot store a note");
            return;
          }
          if (save == 1) {
            oldestKept = time;
            devices[static_cast<std::size_t>(round * kNotes + n)] = text + "\n[id:0000000000002]Typed on the device";
          }
        }
        notes[static_cast<std::size_t>(round)].emplace_back(id, *oldestKept);
      }
    }
  }
  test::ServiceProcess service(data);
  const int port = service.waitPort();
  if (port == 0) {
    state.SkipWithError("the service did not start");
    return;
  }
  const std::string asked = std::string("GET /api/users/config HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: ") + kCookie +
                            "\r\nConnection: close\r\n\r\n";
  std::vector<double> millis;
  std::vector<double> recoveries;
  int round = 0;
  for (auto _ : state) {
    // The device's page: each note made from the oldest kept version, its earlier upload
    // (never stored) named by a digest that no kept version has, or asked about first.
    nlohmann::ordered_json page = {{"jdata", nlohmann::ordered_json::array()}};
    nlohmann::ordered_json named = nlohmann::ordered_json::object();
    nlohmann::ordered_json ids = nlohmann::ordered_json::object();
    for (int n = 0; n < kNotes; ++n) {
      const auto& [id, from] = notes[static_cast<std::size_t>(round)][static_cast<std::size_t>(n)];
      const std::string& text = devices[static_cast<std::size_t>(round * kNotes + n)];
      page["jdata"].push_back(nlohmann::ordered_json{{"c_id", id}, {"s_account_id", 0}, {"title", "Bench"},
                                                     {"content", WireText::encode(text).text}, {"status", 1},
                                                     {"last_time", from}}
                                  .dump());
      named[id] = std::string(64, 'a');
      ids[id] = fmt::format("{:032x}", round * kNotes + n + 1);
    }
    ++round;
    std::atomic<bool> done{false};
    std::atomic<bool> recovered{false};
    const auto sent = std::chrono::steady_clock::now();
    std::thread device([&] {
      int s = 0;
      if (receipts) {
        const std::string query = nlohmann::ordered_json{{"kind", "note"}, {"uploads", ids}}.dump();
        const auto answer = nlohmann::ordered_json::parse(
            exchange(port, post("api/sync/v1/receipts", kCookie, query), 300, s), nullptr, false);
        const auto list =
            answer.is_discarded() ? nullptr : answer.value("/vdata/list"_json_pointer, nlohmann::ordered_json());
        if (s != 200 || !list.is_array() || list.size() != static_cast<std::size_t>(kNotes)) {
          done = true;
          return;
        }
        // Not stored: sent again under a new id.
        for (auto& [key, id] : ids.items()) id = "b" + id.get<std::string>().substr(1);
        page["upload_ids"] = ids;
      } else {
        page["unanswered_uploads"] = named;
      }
      (void)exchange(port, post("api/note/upload", kCookie, page.dump()), 300, s);
      recovered = s == 200;
      done = true;
    });
    int status = 0;
    const double slowest = slowestAnswer(port, asked, done, millis, status);
    device.join();
    recoveries.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
    if (status != 200 || !recovered.load()) {
      state.SkipWithError("the recovery or another request was not answered");
      break;
    }
    state.SetIterationTime(slowest);
  }
  countAnswers(state, millis, "recovery_ms", recoveries);
}
BENCHMARK(BM_AnswerDuringRecovery)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(3));

// Puts the older build's database made in `older` in the service's folder `data` afresh,
// without the write-ahead files a previous iteration's service left beside it.
bool restoreOlder(const std::string& older, const std::string& data) {
  std::error_code error;
  for (const char* stale : {"/service.db-wal", "/service.db-shm"}) std::filesystem::remove(data + stale, error);
  std::filesystem::copy_file(older + "/service.db", data + "/service.db",
                             std::filesystem::copy_options::overwrite_existing, error);
  return !error;
}

// How often the service has logged, in `log`, that it filled the versions' times (or failed to).
int timeFillsLogged(const std::string& log) {
  std::ifstream in(log);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find("kept versions were given their time") != std::string::npos ||
        line.find("giving kept versions their time failed") != std::string::npos) {
      ++n;
    }
  }
  return n;
}

void BM_AnswerDuringTimeFill(benchmark::State& state) {
  const int noteLines = benchBrief() ? 400 : static_cast<int>(state.range(0));
  const std::int64_t totalBytes = benchBrief() ? (4 << 20) : (100 << 20);
  const int busyLoops = static_cast<int>(state.range(1));
  std::optional<SharedCore> core;
  if (!shareCore(state, busyLoops, core)) return;
  constexpr const char* kCookie = "sid=bench-fill";
  test::TempHome home;
  const std::string older = (home.home() / "older").string();
  const std::string data = (home.home() / "service").string();
  ::mkdir(older.c_str(), 0700);
  ::mkdir(data.c_str(), 0700);
  {
    std::string why;
    std::optional<SignedIn> account = accountStore(older, "filler@example.com", kCookie, why);
    if (!account) {
      state.SkipWithError(why.c_str());
      return;
    }
    service::SyncProtocol sync(*account->store);
    const std::string body =
        lines(noteLines, 301000000000LL, [](int i) { return fmt::format("Line {} of the note, with some words", i); });
    const std::int64_t noteBytes = static_cast<std::int64_t>(body.size()) * service::ServiceStore::kMaxVersions;
    for (std::int64_t n = 0; n * noteBytes < totalBytes; ++n) {
      std::vector<nlohmann::ordered_json> versions;
      for (std::int64_t save = 0; save < service::ServiceStore::kMaxVersions; ++save) {
        const std::string text = fmt::format("[id:0000000000001]Saved {} times\n", save) + body;
        versions.push_back({{"c_id", fmt::format("bench-note-{}", n)}, {"s_account_id", 0}, {"title", "Bench"},
                            {"content", WireText::encode(text).text}, {"status", 1}});
      }
      if (!sync.putMany(account->mid, service::RecordKind::note, versions)) {
        state.SkipWithError("cannot store a note");
        return;
      }
    }
  }
  {
    // Back to the layout of a build that kept no time beside a version's body.
    sqlite3* db = nullptr;
    const bool made =
        sqlite3_open((older + "/service.db").c_str(), &db) == SQLITE_OK &&
        sqlite3_exec(db,
                     "DROP TRIGGER versions_untimed_insert; DROP TABLE versions_untimed; DROP INDEX versions_by_time;"
                     "ALTER TABLE versions DROP COLUMN time; PRAGMA journal_mode=DELETE;",
                     nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!made) {
      state.SkipWithError("cannot make the older build's database");
      return;
    }
  }
  const std::string log = data + "/service.log";
  const std::string asked = std::string("GET /api/users/config HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: ") + kCookie +
                            "\r\nConnection: close\r\n\r\n";
  std::vector<double> millis;
  std::vector<double> fills;
  for (auto _ : state) {
    if (!restoreOlder(older, data)) {
      state.SkipWithError("cannot copy the older build's database");
      break;
    }
    const int logged = timeFillsLogged(log);
    const auto started = std::chrono::steady_clock::now();
    test::ServiceProcess service(data);
    const int port = service.waitPort();
    if (port == 0 || (core && !core->hold(service.pid()))) {
      state.SkipWithError(port == 0 ? "the service did not start" : "the service cannot be held to one CPU");
      break;
    }
    if (core) core->startLoops(busyLoops);
    std::atomic<bool> done{false};
    std::atomic<bool> stopWatching{false};
    std::thread watcher([&] {
      while (!stopWatching.load() && timeFillsLogged(log) == logged) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      done = true;
    });
    int status = 0;
    const double slowest = slowestAnswer(port, asked, done, millis, status);
    stopWatching = true;
    watcher.join();
    if (core) core->stopLoops();
    fills.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (status != 200 || text.find("giving kept versions their time failed") != std::string::npos) {
      state.SkipWithError("a request was not answered, or the fill failed");
      break;
    }
    state.SetIterationTime(slowest);
  }
  countAnswers(state, millis, "fill_ms", fills);
}
BENCHMARK(BM_AnswerDuringTimeFill)
    ->Args({400, 2})
    ->Args({40'000, 2})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(3));

// The service's resident memory, in MiB, as /proc says: `field` "VmHWM" (its peak so far)
// or "VmRSS" (now); 0 when it cannot be read.
double serviceMemory(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field) + 1) / 1024;
  }
  return 0;
}

void BM_StalePage(benchmark::State& state) {
  const bool oneNote = state.range(1) == 2;
  const bool fullHistory = state.range(1) == 3;
  const int records = benchBrief() ? 4 : fullHistory ? 60 : 300;
  const int notes = oneNote ? 1 : records;
  const std::size_t noteBytes = benchBrief() ? std::size_t{16} << 10 : static_cast<std::size_t>(state.range(0)) << 10;
  const bool withIds = state.range(1) == 1;
  constexpr const char* kCookie = "sid=bench-page";
  const std::string others[] = {"sid=bench-other-1", "sid=bench-other-2"};
  test::TempHome home;
  const std::string data = (home.home() / "service").string();
  ::mkdir(data.c_str(), 0700);
  // Every round's notes, two versions each, stored before the service opens: what the
  // page's records were made from is the first.
  const int rounds = static_cast<int>(state.max_iterations);
  std::vector<std::int64_t> firstTimes;
  {
    std::string why;
    std::optional<SignedIn> account = accountStore(data, "page@example.com", kCookie, why);
    if (!account) {
      state.SkipWithError(why.c_str());
      return;
    }
    for (const std::string& other : others) {
      if (!account->store->addSession(other, account->mid)) {
        state.SkipWithError("cannot store a session");
        return;
      }
    }
    service::SyncProtocol sync(*account->store);
    const std::string line = "Line of the note, with some words to make it as long as a real one";
    const int count = static_cast<int>(noteBytes / (line.size() + 40));
    const std::string body = lines(count, 301000000000LL, [&](int) { return line; });
    for (int n = 0; n < rounds * notes; ++n) {
      std::vector<nlohmann::ordered_json> versions;
      for (std::int64_t saved = 0; saved < (fullHistory ? service::ServiceStore::kMaxVersions : 2); ++saved) {
        const std::string text = fmt::format("[id:0000000000001]Note {}, version {}\n", n, saved) + body;
        versions.push_back({{"c_id", fmt::format("bench-note-{}", n)}, {"s_account_id", 0}, {"title", "Bench"},
                            {"content", WireText::encode(text).text}, {"status", 1}});
      }
      const std::int64_t before = sync.clock(account->mid);
      if (!sync.putMany(account->mid, service::RecordKind::note, versions)) {
        state.SkipWithError("cannot store a note");
        return;
      }
      firstTimes.push_back(before + 1);
    }
  }
  test::ServiceProcess service(data);
  const int port = service.waitPort();
  if (port == 0) {
    state.SkipWithError("the service did not start");
    return;
  }
  std::vector<double> millis;
  std::vector<double> pages;
  double startMemory = 0;
  int round = 0;
  for (auto _ : state) {
    // Each record one line made from its note's first version.
    nlohmann::ordered_json page = {{"jdata", nlohmann::ordered_json::array()}};
    nlohmann::ordered_json ids = nlohmann::ordered_json::object();
    for (int i = 0; i < records; ++i) {
      const int n = round * notes + (oneNote ? 0 : i);
      const std::string id = fmt::format("bench-note-{}", n);
      const std::string text = fmt::format("[id:0000000000001]Note {}, version 0, edited on the device", n);
      page["jdata"].push_back(nlohmann::ordered_json{{"c_id", id}, {"s_account_id", 0}, {"title", "Bench"},
                                                     {"content", WireText::encode(text).text}, {"status", 1},
                                                     {"last_time", firstTimes[static_cast<std::size_t>(n)]}}
                                  .dump());
      ids[id] = fmt::format("{:032x}", n + 1);
    }
    if (withIds) page["upload_ids"] = ids;
    ++round;
    if (startMemory == 0) startMemory = serviceMemory(service.pid(), "VmRSS:");
    std::atomic<bool> done{false};
    std::atomic<int> pageStatus{0};
    std::atomic<std::size_t> stored{0};
    const auto sent = std::chrono::steady_clock::now();
    std::thread device([&] {
      int s = 0;
      const auto answer = nlohmann::ordered_json::parse(
          exchange(port, post("api/note/upload", kCookie, page.dump()), 600, s), nullptr, false);
      const auto list =
          answer.is_discarded() ? nullptr : answer.value("/vdata/list"_json_pointer, nlohmann::ordered_json());
      stored = list.is_array() ? list.size() : 0;
      pageStatus = s;
      done = true;
    });
    // The two other devices ask throughout.
    double slowest[2] = {0, 0};
    int statuses[2] = {0, 0};
    std::vector<double> asked[2];
    std::vector<std::thread> askers;
    for (int k = 0; k < 2; ++k) {
      askers.emplace_back([&, k] {
        const std::string request = "GET /api/users/config HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + others[k] +
                                    "\r\nConnection: close\r\n\r\n";
        slowest[k] = slowestAnswer(port, request, done, asked[k], statuses[k]);
      });
    }
    device.join();
    for (std::thread& t : askers) t.join();
    pages.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
    for (const auto& a : asked) millis.insert(millis.end(), a.begin(), a.end());
    if (statuses[0] != 200 || statuses[1] != 200 || pageStatus.load() != (oneNote ? 400 : 200) ||
        stored.load() != (oneNote ? 0 : static_cast<std::size_t>(notes))) {
      state.SkipWithError("the page or another request was not answered");
      break;
    }
    state.SetIterationTime(std::max(slowest[0], slowest[1]));
  }
  countAnswers(state, millis, "page_ms", pages);
  state.counters["start_mb"] = startMemory;
  state.counters["peak_mb"] = serviceMemory(service.pid(), "VmHWM:");
}
BENCHMARK(BM_StalePage)
    ->Args({512, 0})
    ->Args({512, 1})
    ->Args({1024, 0})
    ->Args({1024, 1})
    ->Args({1024, 2})
    ->Args({1024, 3})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The refusals the database `path` holds, read beside the service (-1: none could be read).
std::int64_t refusalsIn(const std::string& path) {
  sqlite3* db = nullptr;
  std::int64_t n = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 1000);
    sqlite3_stmt* count = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM upload_receipts WHERE stored = 0", -1, &count, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW) {
      n = sqlite3_column_int64(count, 0);
    }
    sqlite3_finalize(count);
  }
  sqlite3_close(db);
  return n;
}

// Upload receipts as an older build wrote them in `store`: its layout, every refusal kept;
// `stored` receipts of `notes` notes of account `mid`, then `refused` refusals. False when
// they cannot be made.
bool olderReceipts(service::ServiceStore& store, const std::string& mid, int refused, int stored, int notes) {
  const std::string sql = fmt::format(R"sql(
CREATE TABLE upload_receipts(
  seq INTEGER PRIMARY KEY, mid TEXT NOT NULL, kind INTEGER NOT NULL, key TEXT NOT NULL, id TEXT NOT NULL,
  stored INTEGER NOT NULL, time INTEGER NOT NULL, row TEXT NOT NULL, UNIQUE(mid, kind, key, id));
CREATE INDEX upload_receipts_by_key ON upload_receipts(mid, kind, key, seq);
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {2})
INSERT INTO upload_receipts(mid, kind, key, id, stored, time, row)
  SELECT '{0}', 2, 'note-' || (i % {3}), printf('%032d', i), 1, i, '{{"c_id":"note","last_time":' || i || '}}' FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {1})
INSERT INTO upload_receipts(mid, kind, key, id, stored, time, row)
  SELECT '{0}', 2, 'asked-' || i, printf('%032x', i), 0, 0, '{{}}' FROM n;
COMMIT;
PRAGMA journal_mode=DELETE;
)sql",
                                      mid, refused, stored, notes);
  return sqlite3_exec(store.database(), sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

void BM_AnswerDuringRefusalPrune(benchmark::State& state) {
  const int many = benchBrief() ? 30'000 : 180'000;  // brief: still past what is indexed at once
  const int busyLoops = static_cast<int>(state.range(0));
  const bool stored = state.range(1) == 1;
  std::optional<SharedCore> core;
  if (!shareCore(state, busyLoops, core)) return;
  constexpr const char* kAsker = "sid=bench-asker";
  const char* others[] = {"sid=bench-other-1", "sid=bench-other-2"};
  test::TempHome home;
  const std::string older = (home.home() / "older").string();
  const std::string data = (home.home() / "service").string();
  ::mkdir(older.c_str(), 0700);
  ::mkdir(data.c_str(), 0700);
  {
    std::string why;
    std::optional<SignedIn> account = accountStore(older, "asker@example.com", kAsker, why);
    if (!account || !account->store->addSession(others[0], account->mid) ||
        !account->store->addSession(others[1], account->mid)) {
      state.SkipWithError(account ? "cannot store the sessions" : why.c_str());
      return;
    }
    if (!olderReceipts(*account->store, account->mid, stored ? 0 : many, stored ? many : 4000,
                       stored ? many / 1000 : 40)) {
      state.SkipWithError("cannot make the older build's receipts");
      return;
    }
  }
  const std::string question =
      nlohmann::ordered_json{{"kind", "note"}, {"uploads", {{"note-new", std::string(32, 'b')}}}}.dump();
  std::vector<double> millis;
  std::vector<double> prunes;
  const std::string log = data + "/service.log";
  const auto indexed = [&log] {
    std::ifstream in(log);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.find("upload receipts were pruned or indexed") != std::string::npos ||
          line.find("pruning or indexing the upload receipts failed") != std::string::npos) {
        ++n;
      }
    }
    return n;
  };
  for (auto _ : state) {
    if (!restoreOlder(older, data)) {
      state.SkipWithError("cannot copy the older build's database");
      break;
    }
    const int logged = indexed();
    const auto started = std::chrono::steady_clock::now();
    test::ServiceProcess service(data);
    const int port = service.waitPort();
    if (port == 0 || (core && !core->hold(service.pid()))) {
      state.SkipWithError(port == 0 ? "the service did not start" : "the service cannot be held to one CPU");
      break;
    }
    if (core) core->startLoops(busyLoops);
    std::atomic<bool> done{false};
    std::atomic<bool> asked{false};
    const auto left = [&] {
      return stored ? indexed() == logged
                    : refusalsIn(data + "/service.db") > service::UploadReceipts::kRefusalsKept;
    };
    std::thread asker([&] {
      int s = 0;
      (void)exchange(port, post("api/sync/v1/receipts", kAsker, question), 300, s);
      asked = s == 200;
      // Bounded: a prune that never ends shows as a run ten minutes long.
      for (int wait = 0; wait < 6000 && left(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      prunes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
      done = true;
    });
    const auto settingsOf = [](const std::string& cookie) {
      return "GET /api/users/config HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + cookie + "\r\nConnection: close\r\n\r\n";
    };
    const std::string settings[2] = {settingsOf(others[0]), settingsOf(others[1])};
    const std::optional<double> slowest = othersWaited(port, settings, done, millis);
    asker.join();
    if (core) core->stopLoops();
    if (!slowest || !asked.load()) {
      state.SkipWithError("a request was not answered");
      break;
    }
    state.SetIterationTime(*slowest);
  }
  countAnswers(state, millis, "prune_ms", prunes);
}
BENCHMARK(BM_AnswerDuringRefusalPrune)
    ->Args({0, 0})
    ->Args({2, 0})
    ->Args({0, 1})
    ->Args({2, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(3));

// A note of about `bytes`: lines of words, its first line naming `n` and `version`.
std::string noteText(std::size_t bytes, int n, int version) {
  const std::string line = "Line of the note, with some words to make it as long as a real one";
  const int count = static_cast<int>(bytes / (line.size() + 40));
  return fmt::format("[id:0000000000001]Note {}, version {}\n", n, version) +
         lines(count, 301000000000LL, [&](int) { return line; });
}

nlohmann::ordered_json noteRecord(int n, const std::string& text) {
  return {{"c_id", fmt::format("bench-note-{}", n)}, {"s_account_id", 0}, {"title", "Bench"},
          {"content", WireText::encode(text).text}, {"status", 1}};
}

// A heavy request: what the store holds for it, made before the service opens the file
// (through `sync`, over the account `mid`), and the request itself, sent to the service
// on `port` (its log is `log`); false when either fails or the answer is not as it
// should be.
struct Heavy {
  std::function<bool(service::ServiceStore& store, const std::string& mid)> seed;
  std::function<bool(int port, const std::string& log)> send;
  // Several devices at once: the others asking meanwhile are the five short requests
  // (shortProbes()), and the service runs on half of the CPUs, the devices on the rest.
  bool devices = false;
  // What the run counted beyond the common counters, given to `state` after it.
  std::function<void(benchmark::State& state)> report;
};

constexpr const char* kHeavyCookie = "sid=bench-heavy";
constexpr const char* kHeavySecond = "sid=bench-heavy-2";
constexpr int kDevices = 5;
// The session of device `d` of those that sync at once.
std::string deviceCookie(int d) { return fmt::format("sid=bench-device-{}", d); }

// The answer's "vdata" when the exchange came back 200 with a JSON body; null otherwise.
nlohmann::ordered_json answered(int port, const std::string& text) {
  int status = 0;
  const auto body = nlohmann::ordered_json::parse(exchange(port, text, 600, status), nullptr, false);
  if (status != 200 || body.is_discarded() || body.value("result", 0) != 1) return nullptr;
  return body.value("vdata", nlohmann::ordered_json());
}

// `notes` notes of `bytes`, `versions` versions each, from number `first` on; the server
// time of each one's first version in `firstTimes`.
bool seedNotes(service::SyncProtocol& sync, const std::string& mid, int first, int notes, std::size_t bytes,
               int versions, std::vector<std::int64_t>* firstTimes = nullptr) {
  for (int n = first; n < first + notes; ++n) {
    std::vector<nlohmann::ordered_json> saved;
    for (int v = 0; v < versions; ++v) saved.push_back(noteRecord(n, noteText(bytes, n, v)));
    const std::int64_t before = sync.clock(mid);
    if (!sync.putMany(mid, service::RecordKind::note, saved)) return false;
    if (firstTimes != nullptr) firstTimes->push_back(before + 1);
  }
  return true;
}

// A page of `count` notes from number `first` on, each one line made from its first version.
std::string stalePage(const std::string& cookie, int first, int count, const std::vector<std::int64_t>& firstTimes) {
  nlohmann::ordered_json page = {{"jdata", nlohmann::ordered_json::array()}};
  for (int n = first; n < first + count; ++n) {
    nlohmann::ordered_json record =
        noteRecord(n, fmt::format("[id:0000000000001]Note {}, version 0, edited on the device", n));
    record["last_time"] = firstTimes[static_cast<std::size_t>(n)];
    page["jdata"].push_back(record.dump());
  }
  return post("api/note/upload", cookie, page.dump());
}

// Stale pages of 300 notes of `kib` each, `pages` of them sent at once by as many devices.
Heavy stalePages(int kib, int pages) {
  auto firstTimes = std::make_shared<std::vector<std::int64_t>>();
  const int notes = benchBrief() ? 4 : 300;
  const std::size_t bytes = benchBrief() ? std::size_t{16} << 10 : static_cast<std::size_t>(kib) << 10;
  return {[=](service::ServiceStore& store, const std::string& mid) {
            service::SyncProtocol sync(store);
            return seedNotes(sync, mid, 0, notes * pages, bytes, 2, firstTimes.get());
          },
          [=](int port, const std::string&) {
            std::atomic<int> stored{0};
            std::vector<std::thread> devices;
            for (int p = 0; p < pages; ++p) {
              devices.emplace_back([&, p] {
                const auto vdata = answered(port, stalePage(p == 0 ? kHeavyCookie : kHeavySecond, p * notes, notes,
                                                            *firstTimes));
                if (vdata.is_object() && vdata["list"].size() == static_cast<std::size_t>(notes)) ++stored;
              });
            }
            for (std::thread& t : devices) t.join();
            return stored.load() == pages;
          }};
}

// A receipt question's follow-up about note 0, whose versions were stored by a service
// from before receipts: it sends back `sent` (as its device would have uploaded it).
Heavy followUp(std::size_t versionBytes, int versions, std::function<std::string()> sentText) {
  return {[=](service::ServiceStore& store, const std::string& mid) {
            service::SyncProtocol older(store, 1, service::SyncProtocol::Receipts::none);
            return seedNotes(older, mid, 0, 1, versionBytes, versions);
          },
          [=](int port, const std::string&) {
            nlohmann::ordered_json sent = noteRecord(0, "");
            sent["content"] = sentText();  // as sent: no encoding needed for one long line
            sent["last_time"] = 0;  // made from none: every kept version is looked at
            const std::string id(32, 'c');
            const nlohmann::ordered_json question = {{"kind", "note"},
                                                     {"uploads", {{"bench-note-0", id}}},
                                                     {"sent", {{"bench-note-0", sent.dump()}}}};
            const auto vdata = answered(port, post("api/sync/v1/receipts", kHeavyCookie, question.dump()));
            return vdata.is_object() && vdata["list"].size() == 1;
          }};
}

// The number of records a download's answer holds, read from its head ("vdata":{"count":
// comes first) and its end (`last`, its last three bytes): the devices ask again for what
// an answer left out without parsing it, so that the machine's time goes to the service.
// Nothing when it is no such answer.
std::optional<std::size_t> downloadedCount(const std::string& head, std::string_view last) {
  constexpr std::string_view kHead = R"({"result":1,"errorid":0,"errordesc":"","vdata":{"count":)";
  if (head.compare(0, kHead.size(), kHead) != 0 || last != "]}}") return std::nullopt;
  return static_cast<std::size_t>(std::strtoull(head.c_str() + kHead.size(), nullptr, 10));
}
std::optional<std::size_t> downloadedCount(const std::string& body) {
  return downloadedCount(body, std::string_view(body).substr(body.size() - std::min<std::size_t>(body.size(), 3)));
}

// Downloads every note of `ids` as the program does: a page of at most 300 ids, asking
// again for the rest of a page an answer left out (past its cap). False on any failure.
bool downloadAll(int port, const std::string& cookie, const nlohmann::ordered_json& ids) {
  constexpr std::size_t kPage = service::SyncProtocol::kMaxPage;
  for (std::size_t from = 0; from < ids.size();) {
    const std::size_t end = std::min(ids.size(), from + kPage);
    const nlohmann::ordered_json page(ids.begin() + static_cast<std::ptrdiff_t>(from),
                                      ids.begin() + static_cast<std::ptrdiff_t>(end));
    int status = 0;
    const auto count =
        downloadedCount(exchange(port, post("api/note/download", cookie, nlohmann::ordered_json{{"sid", page}}.dump()),
                                 600, status));
    if (status != 200 || !count || *count == 0 || *count > end - from) return false;
    from += *count;
  }
  return true;
}

// Seeds the account with `notes` notes of `bytes` and keeps their server ids in `ids`.
decltype(Heavy::seed) seedNotesInto(
    std::shared_ptr<nlohmann::ordered_json> ids, int notes, std::size_t bytes) {
  return [=](service::ServiceStore& store, const std::string& mid) {
    service::SyncProtocol sync(store);
    if (!seedNotes(sync, mid, 0, notes, bytes, 1)) return false;
    for (int n = 0; n < notes; ++n) {
      ids->push_back(sync.current(mid, service::RecordKind::note, fmt::format("bench-note-{}", n))["s_id"]);
    }
    return true;
  };
}

// `kDevices` devices of the account at once: each asks for its note index and downloads
// every note it lists when `index`, else downloads the notes of `ids`.
Heavy devicesAtOnce(int notes, std::size_t bytes, bool index) {
  auto ids = std::make_shared<nlohmann::ordered_json>(nlohmann::ordered_json::array());
  const int devices = index ? kDevices : 3;
  return {seedNotesInto(ids, notes, bytes),
          [=](int port, const std::string&) {
            std::atomic<int> synced{0};
            std::vector<std::thread> threads;
            for (int d = 0; d < devices; ++d) {
              threads.emplace_back([&, d] {
                nlohmann::ordered_json listed = *ids;
                if (index) {
                  const auto vdata = answered(port, post("api/sync/v2/index/note", deviceCookie(d), "{}"));
                  if (!vdata.is_object() || !vdata["note"]["list"].is_array()) return;
                  listed = nlohmann::ordered_json::array();
                  for (const auto& entry : vdata["note"]["list"]) listed.push_back(entry["s_id"]);
                }
                if (listed.size() == static_cast<std::size_t>(notes) && downloadAll(port, deviceCookie(d), listed)) {
                  ++synced;
                }
              });
            }
            for (std::thread& t : threads) t.join();
            return synced.load() == devices;
          },
          true};
}

// `downloads` downloads at once of the account's `notes` notes of `bytes` (all of them in
// each request, as one device asks for a page), each on a connection of its own. Each is
// answered (a download's answer, however many records it holds) or refused as busy; any
// other end, or none answered, fails the run. The counters give both counts.
Heavy downloadFlood(int downloads, int notes, std::size_t bytes) {
  auto ids = std::make_shared<nlohmann::ordered_json>(nlohmann::ordered_json::array());
  auto answeredCount = std::make_shared<std::atomic<int>>(0);
  auto busyCount = std::make_shared<std::atomic<int>>(0);
  return {seedNotesInto(ids, notes, bytes),
          [=](int port, const std::string&) {
            *answeredCount = 0;
            *busyCount = 0;
            const std::string request =
                post("api/note/download", kHeavyCookie, nlohmann::ordered_json{{"sid", *ids}}.dump());
            std::atomic<bool> go{false};
            std::vector<std::thread> threads;
            for (int d = 0; d < downloads; ++d) {
              threads.emplace_back([&] {
                go.wait(false);
                int status = 0;
                std::string last;
                const std::string head = exchange(port, request, 600, status, 4096, &last);
                const auto count = status == 200 ? downloadedCount(head, last) : std::nullopt;
                if (count && *count > 0 && *count <= static_cast<std::size_t>(notes)) ++*answeredCount;
                if (status == 503) ++*busyCount;
              });
            }
            go = true;
            go.notify_all();
            for (std::thread& t : threads) t.join();
            return *answeredCount > 0 && *answeredCount + *busyCount == downloads;
          },
          false,
          [=](benchmark::State& state) {
            state.counters["answered"] = answeredCount->load();
            state.counters["busy"] = busyCount->load();
          }};
}

Heavy heavyRequest(int what) {
  const bool brief = benchBrief();
  switch (what) {
    case 0: {  // a device's first index of 300 notes of 1 MiB
      const int notes = brief ? 4 : 300;
      return {[=](service::ServiceStore& store, const std::string& mid) {
                service::SyncProtocol sync(store);
                return seedNotes(sync, mid, 0, notes, brief ? 16 << 10 : 1 << 20, 1);
              },
              [=](int port, const std::string&) {
                const auto vdata = answered(port, post("api/sync/v2/index/note", kHeavyCookie, "{}"));
                return vdata.is_object() && vdata["note"]["list"].size() == static_cast<std::size_t>(notes);
              }};
    }
    case 1: {  // a download of 17 notes of 4 MiB
      const int notes = brief ? 2 : 17;
      auto ids = std::make_shared<nlohmann::ordered_json>(nlohmann::ordered_json::array());
      return {[=](service::ServiceStore& store, const std::string& mid) {
                service::SyncProtocol sync(store);
                if (!seedNotes(sync, mid, 0, notes, brief ? 16 << 10 : 4 << 20, 1)) return false;
                for (int n = 0; n < notes; ++n) {
                  ids->push_back(sync.current(mid, service::RecordKind::note, fmt::format("bench-note-{}", n))["s_id"]);
                }
                return true;
              },
              [=](int port, const std::string&) {
                const auto vdata = answered(port, post("api/note/download", kHeavyCookie,
                                                       nlohmann::ordered_json{{"sid", *ids}}.dump()));
                return vdata.is_object() && !vdata["list"].empty();
              }};
    }
    case 2: return stalePages(512, 1);
    case 3: return stalePages(1024, 1);
    case 4: return stalePages(512, 2);
    case 5:  // a follow-up sending a text of 15 MB
      return followUp(std::size_t{1} << 20, 2, [brief] { return std::string(brief ? 1 << 20 : 15'000'000, 'w'); });
    case 6:  // a follow-up about a note of 20 kept versions of 3 MiB that match none
      return followUp(brief ? std::size_t{64} << 10 : std::size_t{3} << 20, service::ServiceStore::kMaxVersions,
                      [] { return std::string("Typed on the device"); });
    case 8:  // five devices' first syncs of 300 notes of 1 MiB
      return devicesAtOnce(brief ? 4 : 300, brief ? std::size_t{16} << 10 : std::size_t{1} << 20, true);
    case 9:  // three devices downloading every note of 60 notes of 1 MiB
      return devicesAtOnce(brief ? 4 : 60, brief ? std::size_t{16} << 10 : std::size_t{1} << 20, false);
    case 10:  // 150 downloads at once of 17 notes of 4 MiB
      return downloadFlood(brief ? 4 : 150, brief ? 2 : 17, brief ? std::size_t{16} << 10 : std::size_t{4} << 20);
    default: {  // an older file's housekeeping: 180,000 stored receipts to index
      const int many = brief ? 30'000 : 180'000;
      return {[=](service::ServiceStore& store, const std::string& mid) {
                return olderReceipts(store, mid, 0, many, many / 1000);
              },
              [](int, const std::string& log) {
                // Bounded: housekeeping that never ends shows as a run ten minutes long.
                for (int wait = 0; wait < 6000; ++wait) {
                  std::ifstream in(log);
                  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                  if (text.find("pruning or indexing the upload receipts failed") != std::string::npos) return false;
                  if (text.find("upload receipts were pruned or indexed") != std::string::npos) return true;
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                return false;
              }};
    }
  }
}

// BM_HeavyRequest/<what>/<busy>: the service taking one heavy request while two other
// sessions of the account are busy throughout, every 10 ms: one asks for its settings (a
// light read), one uploads a small day (a write). <what> 0: a device's first index of 300
// notes of 1 MiB; 1: a download of 17 notes of 4 MiB; 2, 3: a page of 300 stale notes of
// 512 KiB, of 1 MiB (each one line made from the first of its note's two versions); 4: two
// pages of 512 KiB at once, from two devices; 5: a receipt question's follow-up sending a
// text of 15 MB about a note kept from before receipts; 6: one about a note of 20 such
// kept versions of 3 MiB, none of which holds it; 7: the housekeeping of an older file's
// 180,000 stored receipts, from the service's start; 8: five devices' first syncs at once
// of 300 notes of 1 MiB (each its note index, then downloads of every note, asking again
// for what an answer of at most 48 MiB left out); 9: three devices downloading every note
// of 60 notes of 1 MiB at once; 10: a flood of 150 downloads at once, each of the 17 notes
// of 4 MiB, on connections of their own (the counters give how many were answered and how
// many refused as busy). <busy> 2: the service is held to one CPU on which two busy
// loops run. From 8 on, the others asking every 10 ms are five: a note index and a receipt
// question about one upload (reads short by nature), the settings, a one-line save of a
// day, and a request that touches no store (the contact record); the service runs on half
// of this program's CPUs, the devices and the others on the rest, and the counters give
// each one's longest wait too (index_ms, receipt_ms, settings_ms, save_ms, plain_ms).
// Each iteration's time is the longest any other session waited; the counters give that
// (max_ms), the median wait, the heavy request's own time (heavy_ms) and the service's
// peak resident memory (peak_mb).
void BM_HeavyRequest(benchmark::State& state) {
  const Heavy heavy = heavyRequest(static_cast<int>(state.range(0)));
  const int busyLoops = static_cast<int>(state.range(1));
  std::optional<SharedCore> core;
  if (!shareCore(state, busyLoops, core)) return;
  if (heavy.devices && !core) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    (void)::sched_getaffinity(0, sizeof allowed, &allowed);
    core.emplace(std::max(1, CPU_COUNT(&allowed) / 2));
    if (!core->ok()) core.reset();
  }
  const std::string others[] = {"sid=bench-other-1", "sid=bench-other-2", "sid=bench-other-3", "sid=bench-other-4"};
  test::TempHome home;
  const std::string data = (home.home() / "service").string();
  ::mkdir(data.c_str(), 0700);
  {
    std::string why;
    std::optional<SignedIn> account = accountStore(data, "heavy@example.com", kHeavyCookie, why);
    if (!account) {
      state.SkipWithError(why.c_str());
      return;
    }
    std::vector<std::string> cookies(std::begin(others), std::end(others));
    cookies.emplace_back(kHeavySecond);
    for (int d = 0; d < kDevices; ++d) cookies.push_back(deviceCookie(d));
    for (const std::string& cookie : cookies) {
      if (!account->store->addSession(cookie, account->mid)) {
        state.SkipWithError("cannot store a session");
        return;
      }
    }
    if (!heavy.seed(*account->store, account->mid)) {
      state.SkipWithError("cannot store what the heavy request needs");
      return;
    }
  }
  const std::string asked[] = {
      "GET /api/users/config HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + others[0] + "\r\nConnection: close\r\n\r\n",
      post("api/data/v1/upload", others[1],
           nlohmann::ordered_json{{"jdata", {nlohmann::ordered_json{{"sUniqueID", "zqcal_mdays_20240102"},
                                                                    {"s_account_id", 0},
                                                                    {"sContent", "Bench day"},
                                                                    {"nSTime", 0}}
                                                 .dump()}}}
               .dump()),
      post("api/sync/v2/index/note", others[2], "{}"),
      post("api/sync/v1/receipts", others[3],
           nlohmann::ordered_json{{"kind", "note"}, {"uploads", {{"bench-note-0", std::string(32, 'a')}}}}.dump()),
      "GET /api/contantus HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"};
  const std::span<const std::string> probes(asked, heavy.devices ? 5 : 2);
  std::vector<double> millis;
  std::vector<double> heavies;
  std::vector<double> longest(probes.size(), 0);
  for (auto _ : state) {
    test::ServiceProcess service(data);
    const auto started = std::chrono::steady_clock::now();
    const int port = service.waitPort();
    if (port == 0 || (core && !core->hold(service.pid()))) {
      state.SkipWithError(port == 0 ? "the service did not start" : "the service cannot be held to one CPU");
      break;
    }
    if (core) core->startLoops(busyLoops);
    std::atomic<bool> done{false};
    std::atomic<bool> ok{false};
    double took = 0;
    std::thread request([&] {
      const auto sent = state.range(0) == 7 ? started : std::chrono::steady_clock::now();
      ok = heavy.send(port, data + "/service.log");
      took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
      done = true;
    });
    std::vector<double> each;
    const std::optional<double> slowest = othersWaited(port, probes, done, millis, &each);
    request.join();
    if (core) core->stopLoops();
    heavies.push_back(took);
    for (std::size_t k = 0; k < each.size(); ++k) longest[k] = std::max(longest[k], each[k]);
    state.counters["peak_mb"] = serviceMemory(service.pid(), "VmHWM:");
    if (!slowest || !ok.load()) {
      state.SkipWithError("the heavy request or another one was not answered");
      break;
    }
    state.SetIterationTime(*slowest);
  }
  countAnswers(state, millis, "heavy_ms", heavies);
  if (heavy.report) heavy.report(state);
  if (heavy.devices) {
    const char* names[] = {"settings_ms", "save_ms", "index_ms", "receipt_ms", "plain_ms"};
    for (std::size_t k = 0; k < longest.size(); ++k) state.counters[names[k]] = longest[k];
  }
}
BENCHMARK(BM_HeavyRequest)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 2}})
    ->Args({8, 0})
    ->Args({9, 0})
    ->Args({10, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_BaseVersion(benchmark::State& state) {
  test::TempHome home;
  std::string error;
  auto store = service::ServiceStore::open((home.home() / "service.db").string(), error);
  if (!store) {
    state.SkipWithError(error.c_str());
    return;
  }
  service::SyncProtocol sync(*store);
  std::string text;
  for (int i = 0; i < 100 + state.range(0); ++i) text += fmt::format("[id:{:013d}]Line {} with some words\n", i, i);
  const nlohmann::ordered_json note = {{"c_id", "bench-note"}, {"content", WireText::encode(text).text}};
  std::optional<std::int64_t> oldest;
  for (std::int64_t v = 0; v < service::ServiceStore::kMaxVersions; ++v) {
    const auto time = sync.put("mid-1", service::RecordKind::note, note);
    if (!time) {
      state.SkipWithError("cannot store the note");
      return;
    }
    if (!oldest) oldest = time;
  }
  for (auto _ : state) {
    auto base = store->versionAt("mid-1", service::RecordKind::note, "bench-note", *oldest);
    if (!base) {
      state.SkipWithError("the oldest version was not found");
      break;
    }
    benchmark::DoNotOptimize(base);
  }
}
BENCHMARK(BM_BaseVersion)->Arg(40'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
