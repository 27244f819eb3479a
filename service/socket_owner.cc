#include "service/socket_owner.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace moravin::service {
namespace {

constexpr std::uint8_t kListenState = 10;  // TCP_LISTEN in the kernel's numbering
constexpr std::array<unsigned char, 12> kMappedPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

// One end of a TCP connection; the address in IPv6 form, an IPv4 one as ::ffff:a.b.c.d.
struct End {
  std::array<unsigned char, 16> address{};
  std::uint16_t port = 0;  // host order
  bool operator==(const End&) const = default;
};

// The socket asked for: its own end and its peer's (all zero for a listener).
struct Wanted {
  End local;
  End remote;
  bool listener = false;
};

// What one way of looking saw: the socket held by `owner`, or there but held by no
// process (`owner` empty); `found` false when it saw nothing or could not look.
struct Seen {
  bool found = false;
  std::optional<uid_t> owner;
};

bool isMapped(const End& end) { return std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), end.address.begin()); }

// 0.0.0.0 or ::, a socket bound to every address.
bool isWildcard(const End& end) {
  const auto zero = [](unsigned char b) { return b == 0; };
  return std::all_of(end.address.begin(), end.address.end(), zero) ||
         (isMapped(end) && std::all_of(end.address.begin() + 12, end.address.end(), zero));
}

std::optional<End> endOf(const sockaddr_storage& address) {
  End end;
  if (address.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
    std::copy(kMappedPrefix.begin(), kMappedPrefix.end(), end.address.begin());
    std::memcpy(end.address.data() + 12, &in->sin_addr, 4);
    end.port = ntohs(in->sin_port);
    return end;
  }
  if (address.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address);
    std::memcpy(end.address.data(), &in6->sin6_addr, 16);
    end.port = ntohs(in6->sin6_port);
    return end;
  }
  return std::nullopt;
}

// One socket by its two ends (a listener by its own end and a zero peer, which finds the
// one a connection there reaches, a listener on every address included).
Seen askDiagnostics(const Wanted& wanted) {
  struct {
    nlmsghdr header;
    inet_diag_req_v2 body;
  } request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = NLM_F_REQUEST;
  inet_diag_req_v2& r = request.body;
  // An IPv4 connection is asked for as one, whichever family its sockets were made in.
  const bool v4 = isMapped(wanted.local) && (wanted.listener || isMapped(wanted.remote));
  const std::size_t from = v4 ? 12 : 0;
  r.sdiag_family = v4 ? AF_INET : AF_INET6;
  r.sdiag_protocol = IPPROTO_TCP;
  r.idiag_states = ~0u;
  r.id.idiag_sport = htons(wanted.local.port);
  r.id.idiag_dport = htons(wanted.remote.port);
  std::memcpy(r.id.idiag_src, wanted.local.address.data() + from, 16 - from);
  if (!wanted.listener) std::memcpy(r.id.idiag_dst, wanted.remote.address.data() + from, 16 - from);
  r.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  r.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return {};
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  alignas(nlmsghdr) char reply[1024];
  ssize_t size = -1;
  // The kernel answers while it takes the request: the answer is there when sendto returns.
  if (::sendto(fd, &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) ==
      static_cast<ssize_t>(sizeof request)) {
    size = ::recv(fd, reply, sizeof reply, MSG_DONTWAIT);
  }
  ::close(fd);
  const auto* header = reinterpret_cast<const nlmsghdr*>(reply);
  // An error (no such socket, or no diagnostics for TCP in this kernel) finds nothing.
  if (size < 0 || !NLMSG_OK(header, static_cast<unsigned>(size)) || header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
      header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
    return {};
  }
  const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
  if (wanted.listener && socket->idiag_state != kListenState) return {};
  return Seen{true, socket->idiag_inode != 0 ? std::optional<uid_t>(socket->idiag_uid) : std::nullopt};
}

// An end as /proc/net/tcp{,6} write it: each 32-bit word of the address as 8 hex digits
// of its value in memory (so in this machine's byte order), a colon, the port in hex.
std::optional<End> tableEnd(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon != 8 && colon != 32) return std::nullopt;
  std::array<unsigned char, 16> bytes{};
  for (std::size_t word = 0; word < colon / 8; ++word) {
    std::uint32_t value = 0;
    const char* first = text.data() + word * 8;
    if (std::from_chars(first, first + 8, value, 16).ptr != first + 8) return std::nullopt;
    std::memcpy(bytes.data() + word * 4, &value, 4);
  }
  End end;
  if (colon == 8) {
    std::copy(kMappedPrefix.begin(), kMappedPrefix.end(), end.address.begin());
    std::copy(bytes.begin(), bytes.begin() + 4, end.address.begin() + 12);
  } else {
    end.address = bytes;
  }
  const char* port = text.data() + colon + 1;
  if (std::from_chars(port, text.data() + text.size(), end.port, 16).ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return end;
}

// The same from the tables, read whole. Of listeners, one on the very address goes before
// one on every address, as the kernel picks them.
Seen readTables(const Wanted& wanted) {
  Seen best;
  int bestRank = 0;  // 2: the very socket (or listening on the very address), 1: on every address
  for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits;
      unsigned long uid = 0, timeout = 0, inode = 0;
      if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode)) {
        continue;
      }
      const auto own = tableEnd(local);
      const auto peer = tableEnd(remote);
      if (!own || !peer) continue;
      int rank = 0;
      if (wanted.listener) {
        if (state != "0A" || own->port != wanted.local.port) continue;
        rank = own->address == wanted.local.address ? 2 : isWildcard(*own) ? 1 : 0;
      } else if (*own == wanted.local && *peer == wanted.remote) {
        rank = 2;
      }
      if (rank <= bestRank) continue;
      bestRank = rank;
      best = Seen{true, inode != 0 ? std::optional<uid_t>(static_cast<uid_t>(uid)) : std::nullopt};
    }
  }
  return best;
}

std::optional<uid_t> ownerOf(const Wanted& wanted, OwnerLookup how) {
  // Once the diagnostics found a socket they are there, and what they do not find is not:
  // the tables, read whole, are not read again for each client that left before it was
  // asked for.
  static std::atomic<bool> diagnosticsAnswer{false};
  if (how != OwnerLookup::procTables) {
    const Seen seen = askDiagnostics(wanted);
    if (seen.found) diagnosticsAnswer = true;
    if (seen.found || how == OwnerLookup::diagnostics || diagnosticsAnswer) return seen.owner;
  }
  return readTables(wanted).owner;
}

}  // namespace

std::optional<uid_t> peerOwner(int acceptedFd, OwnerLookup how) {
  sockaddr_storage local{};
  sockaddr_storage peer{};
  socklen_t localSize = sizeof local;
  socklen_t peerSize = sizeof peer;
  if (::getsockname(acceptedFd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
      ::getpeername(acceptedFd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) {
    return std::nullopt;
  }
  const auto ours = endOf(local);
  const auto theirs = endOf(peer);
  if (!ours || !theirs) return std::nullopt;
  // The client's socket: its own end is our peer, and its peer our end.
  return ownerOf(Wanted{*theirs, *ours, false}, how);
}

std::optional<uid_t> serverOwner(int connectedFd, OwnerLookup how) {
  sockaddr_storage local{};
  sockaddr_storage peer{};
  socklen_t localSize = sizeof local;
  socklen_t peerSize = sizeof peer;
  if (::getsockname(connectedFd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
      ::getpeername(connectedFd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) {
    return std::nullopt;
  }
  const auto ours = endOf(local);
  const auto theirs = endOf(peer);
  if (!ours || !theirs) return std::nullopt;
  // The server's socket of this connection: its own end is our peer, and its peer our end.
  if (const auto owner = ownerOf(Wanted{*theirs, *ours, false}, how)) return owner;
  // Not accepted yet (held by no process so far): it waits at the listener on that end.
  Wanted listener;
  listener.local = *theirs;
  listener.listener = true;
  return ownerOf(listener, how);
}

std::optional<uid_t> listenerOwner(std::uint16_t port, OwnerLookup how) {
  Wanted wanted;
  std::copy(kMappedPrefix.begin(), kMappedPrefix.end(), wanted.local.address.begin());
  wanted.local.address[12] = 127;
  wanted.local.address[15] = 1;
  wanted.local.port = port;
  wanted.listener = true;
  return ownerOf(wanted, how);
}

}  // namespace moravin::service
