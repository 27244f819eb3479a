// Which user of this machine holds a TCP socket on it, as the kernel says: the service
// asks it of each client it accepts (it answers only the user who started it), and
// scripts/run-local, through `moravin-service --port-owner`, of the program listening on
// the port it is about to trust, and the program of the service it is about to send
// account secrets to. The kernel's socket diagnostics (netlink) answer one socket at a
// time; the tables in /proc/net are the way when a kernel lacks them, and cost a read of
// every socket of the machine: a batch of clients is looked up in one read, which stops
// at the last of them. A socket no process holds any more (closed, waiting out its end)
// has no owner here: the kernel reports such sockets as root's. Any thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace moravin::service {

enum class OwnerLookup {
  either,       // the diagnostics, or the tables where those never found a socket
  diagnostics,  // the kernel's socket diagnostics only
  procTables,   // /proc/net/tcp and tcp6 only
};

// The owner of the client socket at the far end of `acceptedFd`, a connection accepted on
// this machine's loopback; nothing when no process holds it or it cannot be told.
[[nodiscard]] std::optional<uid_t> peerOwner(int acceptedFd, OwnerLookup how = OwnerLookup::either);
// The same for each of `acceptedFds`, in their order, the tables read once for all.
[[nodiscard]] std::vector<std::optional<uid_t>> peerOwners(std::span<const int> acceptedFds,
                                                           OwnerLookup how = OwnerLookup::either);
// The owner of the socket a connection to 127.0.0.1:`port` reaches (listening there, or on
// every address); nothing when none listens or it cannot be told.
[[nodiscard]] std::optional<uid_t> listenerOwner(std::uint16_t port, OwnerLookup how = OwnerLookup::either);
// The owner of the server end of `connectedFd`, a connection this process made to a
// socket on this machine: the socket that accepted it or, while it still waits to be
// accepted, the listener it waits at (whose owner takes it); nothing when it cannot be
// told.
[[nodiscard]] std::optional<uid_t> serverOwner(int connectedFd, OwnerLookup how = OwnerLookup::either);

}  // namespace moravin::service
