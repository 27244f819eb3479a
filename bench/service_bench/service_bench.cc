// The local service program (build/bin/moravin-service, passwords at their stored cost)
// answering a plain request (the contact record) over a fresh loopback connection.
// BM_PlainRequest/0: the service idle. BM_PlainRequest/8: while eight clients sign in
// without pause to accounts that exist (one each, stored at the service's own cost): four
// wrong passwords, then the right one, and again, so the account never backs off and
// every try is a full hash. Each iteration's time is the one request's; the counters give
// the median and the slowest, in milliseconds, and the sign-ins answered by a hash.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "service/password_hash.h"
#include "service/service_store.h"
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

}  // namespace

BENCHMARK_MAIN();
