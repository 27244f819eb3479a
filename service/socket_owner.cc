#include "service/socket_owner.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>

namespace moravin::service {
namespace {

constexpr std::uint8_t kListenState = 10;  // TCP_LISTEN in the kernel's numbering
// Bytes asked of a table at each read: the kernel hands out a page or so of whole rows.
constexpr std::size_t kTableReadBytes = 64u << 10;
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
std::optional<End> tableEnd(std::string_view text) {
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
  const char* last = text.data() + text.size();
  const auto [stop, failure] = std::from_chars(port, last, end.port, 16);
  if (port == last || stop != last || failure != std::errc{}) return std::nullopt;
  return end;
}

// The field of `line` that starts at or after `at` (blanks skipped); `at` moves past it.
std::string_view nextField(std::string_view line, std::size_t& at) {
  while (at < line.size() && line[at] == ' ') ++at;
  const std::size_t start = at;
  while (at < line.size() && line[at] != ' ') ++at;
  return line.substr(start, at - start);
}

bool decimal(std::string_view text, unsigned long& value) {
  const char* last = text.data() + text.size();
  const auto [stop, failure] = std::from_chars(text.data(), last, value);
  return !text.empty() && stop == last && failure == std::errc{};
}

// A search of the tables for some sockets at once: each row is taken apart only where
// its own end's port is one of theirs, and the search ends once each is found for good.
// Of listeners, one on the very address goes before one on every address, as the kernel
// picks them.
class TableSearch {
 public:
  explicit TableSearch(std::span<const Wanted> wanted)
      : wanted_(wanted), seen_(wanted.size()), rank_(wanted.size(), 0), open_(wanted.size()) {
    for (const Wanted& w : wanted) ports_.set(w.local.port);
  }

  // Takes one line of a table; false once every socket is found for good.
  bool take(std::string_view line) {
    std::size_t at = 0;
    (void)nextField(line, at);  // the row's number
    const std::string_view ownText = nextField(line, at);
    const std::size_t colon = ownText.find(':');
    std::uint16_t port = 0;
    const char* last = ownText.data() + ownText.size();
    if (colon == std::string_view::npos || std::from_chars(ownText.data() + colon + 1, last, port, 16).ptr != last ||
        !ports_.test(port)) {
      return open_ > 0;  // the column names, or none of ours
    }
    const auto own = tableEnd(ownText);
    const auto peer = tableEnd(nextField(line, at));
    const std::string_view state = nextField(line, at);
    for (int skipped = 0; skipped < 3; ++skipped) (void)nextField(line, at);  // queues, timer, retransmits
    unsigned long uid = 0;
    unsigned long inode = 0;
    const bool owned = decimal(nextField(line, at), uid);
    (void)nextField(line, at);  // the timeout
    if (!own || !peer || !owned || !decimal(nextField(line, at), inode)) return open_ > 0;
    for (std::size_t i = 0; i < wanted_.size(); ++i) {
      const Wanted& wanted = wanted_[i];
      if (rank_[i] == 2) continue;
      int rank = 0;  // 2: the very socket (or listening on the very address), 1: on every address
      if (wanted.listener) {
        if (state != "0A" || own->port != wanted.local.port) continue;
        rank = own->address == wanted.local.address ? 2 : isWildcard(*own) ? 1 : 0;
      } else if (*own == wanted.local && *peer == wanted.remote) {
        rank = 2;
      }
      if (rank <= rank_[i]) continue;
      rank_[i] = rank;
      seen_[i] = Seen{true, inode != 0 ? std::optional<uid_t>(static_cast<uid_t>(uid)) : std::nullopt};
      if (rank == 2) --open_;
    }
    return open_ > 0;
  }

  [[nodiscard]] const std::vector<Seen>& seen() const { return seen_; }

 private:
  std::span<const Wanted> wanted_;
  std::vector<Seen> seen_;
  std::vector<int> rank_;
  std::size_t open_;  // sockets not found for good yet
  std::bitset<65536> ports_;  // their own ends' ports
};

// Hands each line of the file at `path` to `take` until it returns false; false then. A
// line longer than the buffer is none of a table's rows and is dropped.
template <typename Take>
bool eachLine(const char* path, Take&& take) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  std::vector<char> buffer(kTableReadBytes);
  std::size_t held = 0;   // an unended line's bytes, at the buffer's start
  bool skipping = false;  // within a line longer than the buffer
  bool going = true;
  while (going) {
    const ssize_t n = ::read(fd, buffer.data() + held, buffer.size() - held);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const char* const end = buffer.data() + held + n;
    const char* line = buffer.data();
    while (going) {
      const auto* newline = static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
      if (newline == nullptr) break;
      if (!skipping) going = take(std::string_view(line, static_cast<std::size_t>(newline - line)));
      skipping = false;
      line = newline + 1;
    }
    held = static_cast<std::size_t>(end - line);
    if (held == buffer.size()) {
      held = 0;
      skipping = true;
    } else {
      std::memmove(buffer.data(), line, held);
    }
  }
  ::close(fd);
  return going;
}

// What the tables say of each of `wanted`, read once, and no further than needed.
std::vector<Seen> readTables(std::span<const Wanted> wanted) {
  TableSearch search(wanted);
  for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    if (!eachLine(path, [&search](std::string_view line) { return search.take(line); })) break;
  }
  return search.seen();
}

std::vector<std::optional<uid_t>> ownersOf(std::span<const Wanted> wanted, OwnerLookup how) {
  // Once the diagnostics found a socket they are there, and what they do not find is not:
  // the tables are not read again for each client that left before it was asked for.
  static std::atomic<bool> diagnosticsAnswer{false};
  std::vector<std::optional<uid_t>> owners(wanted.size());
  std::vector<std::size_t> left;  // for the tables
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (how != OwnerLookup::procTables) {
      const Seen seen = askDiagnostics(wanted[i]);
      if (seen.found) diagnosticsAnswer = true;
      if (seen.found || how == OwnerLookup::diagnostics || diagnosticsAnswer) {
        owners[i] = seen.owner;
        continue;
      }
    }
    left.push_back(i);
  }
  if (left.empty()) return owners;
  std::vector<Wanted> asked;
  asked.reserve(left.size());
  for (const std::size_t i : left) asked.push_back(wanted[i]);
  const std::vector<Seen> seen = readTables(asked);
  for (std::size_t k = 0; k < left.size(); ++k) owners[left[k]] = seen[k].owner;
  return owners;
}

std::optional<uid_t> ownerOf(const Wanted& wanted, OwnerLookup how) {
  return ownersOf(std::span<const Wanted>(&wanted, 1), how).front();
}

}  // namespace

std::vector<std::optional<uid_t>> peerOwners(std::span<const int> acceptedFds, OwnerLookup how) {
  std::vector<Wanted> wanted;
  std::vector<std::size_t> asked;  // the index of each of `wanted` in `acceptedFds`
  for (std::size_t i = 0; i < acceptedFds.size(); ++i) {
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t localSize = sizeof local;
    socklen_t peerSize = sizeof peer;
    if (::getsockname(acceptedFds[i], reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
        ::getpeername(acceptedFds[i], reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) {
      continue;
    }
    const auto ours = endOf(local);
    const auto theirs = endOf(peer);
    if (!ours || !theirs) continue;
    // The client's socket: its own end is our peer, and its peer our end.
    wanted.push_back(Wanted{*theirs, *ours, false});
    asked.push_back(i);
  }
  std::vector<std::optional<uid_t>> owners(acceptedFds.size());
  const auto told = ownersOf(wanted, how);
  for (std::size_t k = 0; k < asked.size(); ++k) owners[asked[k]] = told[k];
  return owners;
}

std::optional<uid_t> peerOwner(int acceptedFd, OwnerLookup how) {
  return peerOwners(std::span<const int>(&acceptedFd, 1), how).front();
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
