// The service's handling of connections under load.
// BM_OwnerLookup/<rows>/<clients>: the look-up of a loopback client's owner from the
// kernel's TCP tables (/proc/net/tcp and tcp6, the way when a kernel has no socket
// diagnostics) with <rows> rows in them: the connections of other programs, held open by
// children of the benchmark (two rows each). <clients> accepted connections told at
// once, as the service tells the clients that came in one round (1: a client that came
// by itself). The counters give the rows the tables had and the time per client, in
// milliseconds.
// BM_OwnerLookupOfAnIPv6Client/<rows>: the same for a client made as an IPv6 socket
// (::ffff:127.0.0.1), whose row is in tcp6, read after the whole of tcp: the longest read.
// BM_SplitSignIn/<split>: the service program (build/bin/moravin-service) while a client
// keeps its connections full (ServerLimits::kMaxConnections, its cap under a descriptor
// limit above a thousand) of fresh ones that send nothing, opening one again for each the
// service ends; one sign-in after another, its body sent with its headers (0) or 0.3 s
// after them (1). The counters give the sign-ins answered and asked.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/bench_iterations.h"
#include "service/server_limits.h"
#include "service/socket_owner.h"
#include "support/held_sockets.h"
#include "support/raw_http.h"
#include "support/service_process.h"
#include "support/temp_home.h"

namespace {

using namespace moravin;

// A listener on 127.0.0.1 and `count` of this process's own connections to it, accepted;
// the clients made as IPv4 sockets, or as IPv6 ones (`v6`).
struct Accepted {
  int listener = -1;
  std::vector<int> clients;
  std::vector<int> accepted;

  explicit Accepted(int count, bool v6 = false) {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener, 128) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    sockaddr_in6 mapped{};
    mapped.sin6_family = AF_INET6;
    mapped.sin6_port = address.sin_port;
    ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &mapped.sin6_addr);
    for (int i = 0; i < count; ++i) {
      const int client = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const bool connected = v6 ? ::connect(client, reinterpret_cast<sockaddr*>(&mapped), sizeof mapped) == 0
                                : ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      if (!connected) {
        ::close(client);
        return;
      }
      clients.push_back(client);
      accepted.push_back(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    }
  }
  Accepted(const Accepted&) = delete;
  Accepted& operator=(const Accepted&) = delete;
  ~Accepted() {
    for (const int fd : clients) ::close(fd);
    for (const int fd : accepted) ::close(fd);
    ::close(listener);
  }
};

// Other programs' connections: only a few in the test suite's brief run.
std::size_t heldConnections(benchmark::State& state) {
  return benchBrief() ? 500 : static_cast<std::size_t>(state.range(0)) / 2;
}

void BM_OwnerLookup(benchmark::State& state) {
  const int clients = static_cast<int>(state.range(1));
  test::HeldSockets others(heldConnections(state));
  Accepted own(clients);
  if (!others.ready() || own.accepted.size() != static_cast<std::size_t>(clients)) {
    state.SkipWithError("cannot hold the connections");
    return;
  }
  std::chrono::duration<double, std::milli> took{0};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto owners = service::peerOwners(own.accepted, service::OwnerLookup::procTables);
    took += std::chrono::steady_clock::now() - start;
    if (std::count(owners.begin(), owners.end(), ::geteuid()) != clients) {
      state.SkipWithError("a connection's owner was not told");
      break;
    }
  }
  state.counters["rows"] = static_cast<double>(test::tcpTableRows());
  state.counters["ms_per_client"] = took.count() / static_cast<double>(state.iterations() * clients);
}
BENCHMARK(BM_OwnerLookup)
    ->Args({60'000, 1})
    ->Args({60'000, 64})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(20));

void BM_OwnerLookupOfAnIPv6Client(benchmark::State& state) {
  test::HeldSockets others(heldConnections(state));
  Accepted own(1, true);
  if (!others.ready() || own.accepted.size() != 1) {
    state.SkipWithError("cannot hold the connections");
    return;
  }
  for (auto _ : state) {
    if (service::peerOwner(own.accepted[0], service::OwnerLookup::procTables) != ::geteuid()) {
      state.SkipWithError("the connection's owner was not told");
      break;
    }
  }
  state.counters["rows"] = static_cast<double>(test::tcpTableRows());
}
BENCHMARK(BM_OwnerLookupOfAnIPv6Client)->Arg(60'000)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(20));

// Keeps `count` connections to 127.0.0.1:`port` open that send nothing, opening one again
// for each the service ends, until `stop`; `filled` once all were open.
void keepFull(int port, std::size_t count, const std::atomic<bool>& stop, std::atomic<bool>& filled) {
  std::vector<pollfd> open;
  while (!stop.load()) {
    while (open.size() < count && !stop.load()) {
      const int fd = test::connectTo(port, 2);
      if (fd >= 0) open.push_back(pollfd{fd, POLLIN, 0});
    }
    filled = true;
    if (::poll(open.data(), open.size(), 50) <= 0) continue;
    std::erase_if(open, [](const pollfd& p) {
      char byte = 0;
      if (p.revents == 0 || ::recv(p.fd, &byte, 1, MSG_DONTWAIT) > 0) return false;
      ::close(p.fd);
      return true;
    });
  }
  for (const pollfd& p : open) ::close(p.fd);
}

void BM_SplitSignIn(benchmark::State& state) {
  const bool split = state.range(0) == 1;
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
  std::atomic<bool> filled{false};
  std::thread flood(keepFull, port, service::ServerLimits::kMaxConnections, std::cref(stop), std::ref(filled));
  // The sign-ins come after the connections, as the program's would.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!filled.load() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!filled.load()) {
    stop = true;
    flood.join();
    state.SkipWithError("the connections were not all opened");
    return;
  }
  const std::string body = R"({"username":"nobody@example.com","password":"guess"})";
  const std::string head = "POST /api/email/app/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  int asked = 0;
  int answered = 0;
  for (auto _ : state) {
    ++asked;
    const int fd = test::connectTo(port, 20);
    if (fd < 0) continue;
    bool sent = false;
    if (split) {
      sent = test::sendAll(fd, head);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      sent = sent && test::sendAll(fd, body);
    } else {
      sent = test::sendAll(fd, head + body);
    }
    if (sent && test::statusOn(fd) != 0) ++answered;
    ::close(fd);
  }
  stop = true;
  flood.join();
  state.counters["answered"] = answered;
  state.counters["asked"] = asked;
}
BENCHMARK(BM_SplitSignIn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(101));

}  // namespace
