// The local service program (build/bin/moravin-service, passwords at their stored cost)
// answering a plain request (the contact record) over a fresh loopback connection.
// BM_PlainRequest/0: the service idle. BM_PlainRequest/8: while eight clients guess
// passwords without pause, each guess a full hash. Each iteration's time is the one
// request's; the counters give the median and the slowest, in milliseconds.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/raw_http.h"
#include "support/service_process.h"
#include "support/temp_home.h"

namespace {

using namespace moravin;

constexpr int kMaxGuessesEach = 2000;  // bounds a run whose benchmark loop never ends

void BM_PlainRequest(benchmark::State& state) {
  const int guessers = static_cast<int>(state.range(0));
  test::TempHome home;
  const std::string data = (home.home() / "service").string();
  ::mkdir(data.c_str(), 0700);
  test::ServiceProcess service(data);
  const int port = service.waitPort();
  if (port == 0) {
    state.SkipWithError("the service did not start");
    return;
  }
  std::atomic<bool> stop{false};
  std::atomic<int> guesses{0};
  std::vector<std::thread> threads;
  const std::string body = R"({"username":"nobody@example.com","password":"guess"})";
  const std::string guess = "POST /api/email/app/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                            "Content-Length: " +
                            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  for (int i = 0; i < guessers; ++i) {
    threads.emplace_back([&] {
      for (int n = 0; n < kMaxGuessesEach && !stop.load(); ++n) {
        if (test::roundTrip(port, guess) == 0) return;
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
