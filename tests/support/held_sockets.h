// Loopback TCP connections held open, both ends, by child processes of their own: the
// kernel's TCP table then has two rows more for each, as when other programs of the
// machine hold many sockets between themselves. The children end when the object goes.
// For tests and benchmarks of what a large table costs a look-up in it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <vector>

namespace moravin::test {

class HeldSockets final {
 public:
  // Opens `connections` connections (a process may hold only so many descriptors: they
  // are spread over as many children as that takes) and waits until all are open.
  explicit HeldSockets(std::size_t connections);
  HeldSockets(const HeldSockets&) = delete;
  HeldSockets& operator=(const HeldSockets&) = delete;
  ~HeldSockets();

  // Whether every connection asked for is open.
  [[nodiscard]] bool ready() const { return ready_; }

 private:
  struct Child {
    pid_t pid;
    int hold;  // its end closes when the child is to go
  };
  std::vector<Child> children_;
  bool ready_ = true;
};

// The rows of the kernel's TCP tables (/proc/net/tcp and tcp6) now.
[[nodiscard]] std::size_t tcpTableRows();

}  // namespace moravin::test
