// Who holds a socket, as the kernel says, asked either way: this user's sockets are this
// user's, another user's (a child under another uid, where the test may take one) are
// theirs, and a socket that no process holds any more has no owner (the kernel would
// call it root's). Asked from the client's end, the listener answers for a connection it
// has not handed out yet.
#include "service/socket_owner.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/held_sockets.h"
#include "support/other_user.h"

namespace moravin::service {
namespace {

// A descriptor closed when it goes.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// A listening TCP socket on 127.0.0.1 (IPv4), or on every address of both families (IPv6).
int listenOn(bool everyAddress) {
  const int fd = ::socket(everyAddress ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (everyAddress) {
    const int no = 0;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) return -1;
  } else {
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) != 0) return -1;
  }
  return ::listen(fd, 8) == 0 ? fd : -1;
}

std::uint16_t portOf(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                            : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
}

// A client of 127.0.0.1:`port`, made as an IPv4 socket or an IPv6 one (::ffff:127.0.0.1).
int connectTo(std::uint16_t port, bool v6) {
  const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int done = -1;
  if (v6) {
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    to.sin6_port = htons(port);
    ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &to.sin6_addr);
    done = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
  } else {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    done = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  if (done != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The next connection to `listener`; -1 when none comes within 30 s (a child that failed).
int acceptOne(int listener) {
  pollfd waiting{listener, POLLIN, 0};
  if (::poll(&waiting, 1, 30'000) != 1) return -1;
  return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

// Holds a socket until the parent closes the connection `fd` is one end of.
int holdUntilClosed(int fd) {
  char byte = 0;
  while (::recv(fd, &byte, 1, 0) > 0) {
  }
  return 0;
}

const OwnerLookup kLookups[] = {OwnerLookup::diagnostics, OwnerLookup::procTables};

std::string nameOf(OwnerLookup how) { return how == OwnerLookup::diagnostics ? "diagnostics" : "/proc tables"; }

// Another user's process listening on a loopback port of its own: it tells the port over
// a connection to `reportPort` of this test and keeps listening until that connection ends.
pid_t startOtherUsersListener(std::uint16_t reportPort) {
  return test::startAsOtherUser([reportPort] {
    const int own = listenOn(false);
    const int report = own < 0 ? -1 : connectTo(reportPort, false);
    if (report < 0) return 1;
    const std::uint16_t port = portOf(own);
    if (::send(report, &port, sizeof port, 0) != sizeof port) return 1;
    return holdUntilClosed(report);
  });
}

TEST(SocketOwner, TellsWhoHoldsTheClientOfALoopbackConnection) {
  for (const OwnerLookup how : kLookups) {
    SCOPED_TRACE(nameOf(how));
    Fd listener(listenOn(false));
    ASSERT_GE(listener.fd, 0);
    const std::uint16_t port = portOf(listener.fd);
    for (const bool v6 : {false, true}) {
      SCOPED_TRACE(v6 ? "an IPv6 socket" : "an IPv4 socket");
      Fd client(connectTo(port, v6));
      ASSERT_GE(client.fd, 0);
      Fd accepted(acceptOne(listener.fd));
      EXPECT_EQ(peerOwner(accepted.fd, how), ::geteuid());
    }
    {
      SCOPED_TRACE("a client closed before it is asked for");
      Fd accepted(-1);
      {
        Fd client(connectTo(port, false));
        accepted.fd = acceptOne(listener.fd);
      }
      EXPECT_EQ(peerOwner(accepted.fd, how), std::nullopt);
    }
    if (test::canBeOtherUser()) {
      SCOPED_TRACE("another user's client");
      const pid_t child = test::startAsOtherUser([port] {
        const int fd = connectTo(port, false);
        return fd < 0 ? 1 : holdUntilClosed(fd);
      });
      {
        Fd accepted(acceptOne(listener.fd));
        ASSERT_GE(accepted.fd, 0);
        EXPECT_EQ(peerOwner(accepted.fd, how), test::kOtherUid);
      }
      EXPECT_EQ(test::waitForOtherUser(child), 0);
    }
  }
}

// Clients looked up together, among the rows of many other connections: each gets its
// own owner, whatever the others' are.
TEST(SocketOwner, TellsEachClientOfABatch) {
  test::HeldSockets others(2'000);
  ASSERT_TRUE(others.ready());
  for (const OwnerLookup how : kLookups) {
    SCOPED_TRACE(nameOf(how));
    Fd listener(listenOn(false));
    ASSERT_GE(listener.fd, 0);
    const std::uint16_t port = portOf(listener.fd);
    std::vector<std::unique_ptr<Fd>> held;  // the clients and the accepted ends
    std::vector<int> accepted;
    std::vector<std::optional<uid_t>> expected;
    const auto accept = [&](std::optional<uid_t> owner) {
      held.push_back(std::make_unique<Fd>(acceptOne(listener.fd)));
      accepted.push_back(held.back()->fd);
      expected.push_back(owner);
    };
    for (const bool v6 : {false, true, false}) {
      held.push_back(std::make_unique<Fd>(connectTo(port, v6)));
      accept(::geteuid());
    }
    {
      Fd gone(connectTo(port, false));
      ASSERT_GE(gone.fd, 0);
      accept(std::nullopt);
    }
    pid_t child = -1;
    if (test::canBeOtherUser()) {
      child = test::startAsOtherUser([port] {
        const int fd = connectTo(port, false);
        return fd < 0 ? 1 : holdUntilClosed(fd);
      });
      accept(test::kOtherUid);
    }
    held.push_back(std::make_unique<Fd>(connectTo(port, true)));
    accept(::geteuid());
    for (const int fd : accepted) ASSERT_GE(fd, 0);

    EXPECT_EQ(peerOwners(accepted, how), expected);
    held.clear();
    if (child >= 0) EXPECT_EQ(test::waitForOtherUser(child), 0);
  }
}

TEST(SocketOwner, TellsWhoListensOnALoopbackPort) {
  for (const OwnerLookup how : kLookups) {
    SCOPED_TRACE(nameOf(how));
    for (const bool everyAddress : {false, true}) {
      SCOPED_TRACE(everyAddress ? "on every address" : "on 127.0.0.1");
      Fd listener(listenOn(everyAddress));
      ASSERT_GE(listener.fd, 0);
      EXPECT_EQ(listenerOwner(portOf(listener.fd), how), ::geteuid());
    }
    {
      SCOPED_TRACE("nothing listening");
      std::uint16_t port = 0;
      {
        Fd gone(listenOn(false));
        port = portOf(gone.fd);
      }
      EXPECT_EQ(listenerOwner(port, how), std::nullopt);
    }
    if (test::canBeOtherUser()) {
      SCOPED_TRACE("another user's listener");
      Fd reports(listenOn(false));
      const pid_t child = startOtherUsersListener(portOf(reports.fd));
      {
        Fd report(acceptOne(reports.fd));
        std::uint16_t port = 0;
        ASSERT_EQ(::recv(report.fd, &port, sizeof port, MSG_WAITALL), static_cast<ssize_t>(sizeof port));
        EXPECT_EQ(listenerOwner(port, how), test::kOtherUid);
      }
      EXPECT_EQ(test::waitForOtherUser(child), 0);
    }
  }
}

// The far end of a connection this process made, as a client checks whom it is about to
// talk to: the listener's owner while the connection waits to be accepted, then the owner
// of the socket that took it.
TEST(SocketOwner, TellsWhoServesAConnectionThisProcessMade) {
  for (const OwnerLookup how : kLookups) {
    SCOPED_TRACE(nameOf(how));
    Fd listener(listenOn(false));
    ASSERT_GE(listener.fd, 0);
    Fd client(connectTo(portOf(listener.fd), false));
    ASSERT_GE(client.fd, 0);
    EXPECT_EQ(serverOwner(client.fd, how), ::geteuid()) << "waiting to be accepted";
    Fd accepted(acceptOne(listener.fd));
    EXPECT_EQ(serverOwner(client.fd, how), ::geteuid()) << "accepted";
    if (test::canBeOtherUser()) {
      SCOPED_TRACE("another user's listener, which takes nothing");
      Fd reports(listenOn(false));
      const pid_t child = startOtherUsersListener(portOf(reports.fd));
      {
        Fd report(acceptOne(reports.fd));
        std::uint16_t port = 0;
        ASSERT_EQ(::recv(report.fd, &port, sizeof port, MSG_WAITALL), static_cast<ssize_t>(sizeof port));
        Fd toStranger(connectTo(port, false));
        ASSERT_GE(toStranger.fd, 0);
        EXPECT_EQ(serverOwner(toStranger.fd, how), test::kOtherUid);
      }
      EXPECT_EQ(test::waitForOtherUser(child), 0);
    }
  }
}

}  // namespace
}  // namespace moravin::service
