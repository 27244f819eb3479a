#include "support/held_sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace moravin::test {
namespace {

constexpr std::size_t kMostPerChild = 5000;   // well inside the ports one listener's clients may take
constexpr std::size_t kSpareDescriptors = 64;  // a child's own: its socket pair, its listener, the standard ones

// In the child: opens `count` connections to a listener of its own and keeps both ends.
// Whether all opened.
bool openConnections(std::size_t count) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listener, 64) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    if (client < 0 || ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
    const int server = ::accept(listener, nullptr, nullptr);
    if (server < 0) return false;
    // Reset when the child goes: no end waits out its close in the table afterwards.
    const linger abrupt{1, 0};
    ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
    ::setsockopt(server, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
  }
  return true;
}

}  // namespace

HeldSockets::HeldSockets(std::size_t connections) {
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  const std::size_t hard = files.rlim_max == RLIM_INFINITY ? 2 * kMostPerChild + kSpareDescriptors : files.rlim_max;
  const std::size_t perChild =
      std::min(kMostPerChild, hard > kSpareDescriptors ? (hard - kSpareDescriptors) / 2 : std::size_t{0});
  if (perChild == 0 && connections > 0) ready_ = false;
  for (std::size_t left = connections; ready_ && left > 0;) {
    const std::size_t count = std::min(left, perChild);
    left -= count;
    // The child says on it whether its connections opened, then holds them until the
    // parent's end closes.
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
      ready_ = false;
      break;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Only its own end: an inherited descriptor would keep a socket of the parent's open
      // after the parent closed it. Nothing here allocates (the parent may have threads).
      const int own = ::dup2(ends[1], 3);
      ::close_range(4, ~0u, 0);
      const rlimit raised{files.rlim_max, files.rlim_max};
      (void)::setrlimit(RLIMIT_NOFILE, &raised);
      const char opened = own == 3 && openConnections(count) ? 1 : 0;
      char byte = 0;
      if (::write(3, &opened, 1) == 1 && opened == 1) {
        while (::read(3, &byte, 1) > 0) {
        }
      }
      ::_exit(opened == 1 ? 0 : 1);
    }
    ::close(ends[1]);
    if (pid < 0) {
      ::close(ends[0]);
      ready_ = false;
      break;
    }
    children_.push_back(Child{pid, ends[0]});
    char opened = 0;
    if (::read(ends[0], &opened, 1) != 1 || opened != 1) ready_ = false;
  }
}

HeldSockets::~HeldSockets() {
  for (const Child& child : children_) {
    ::close(child.hold);
    ::waitpid(child.pid, nullptr, 0);
  }
}

std::size_t tcpTableRows() {
  std::size_t rows = 0;
  for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) ++rows;
  }
  return rows;
}

}  // namespace moravin::test
