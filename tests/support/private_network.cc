/*
 * Moves the calling thread into a fresh network namespace and records success in one process-wide
 * flag. SourcePortRange acts only when that flag is set, so the range of the machine's own network
 * is not touched.
 */
#include "support/private_network.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

namespace moravin::test {
namespace {

bool entered = false;
constexpr const char* kRangeFile = "/proc/sys/net/ipv4/ip_local_port_range";

bool writeRange(const std::string& range) {
  std::ofstream file(kRangeFile);
  file << range << '\n';
  // The text sits in the stream's buffer until here; flushing makes a write the kernel refuses
  // show in the state returned below.
  file.flush();
  return static_cast<bool>(file);
}

// A new network namespace has its loopback down: nothing could connect to 127.0.0.1.
bool loopbackUp() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  if (up) {
    request.ifr_flags |= IFF_UP;
    up = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  }
  ::close(fd);
  return up;
}

}  // namespace

bool enterPrivateNetwork() {
  // Without this a second call would unshare again and leave the first private network.
  if (entered) return true;
  if (::unshare(CLONE_NEWNET) != 0) return false;
  entered = loopbackUp();
  return entered;
}

bool inPrivateNetwork() { return entered; }

SourcePortRange::SourcePortRange(int first, int last) {
  if (!entered) return;
  std::string earlier;
  std::getline(std::ifstream(kRangeFile), earlier);
  // earlier_ is filled only after the write succeeded, so applied() and the destructor's restore
  // both depend on a real change.
  if (earlier.empty() || !writeRange(std::to_string(first) + " " + std::to_string(last))) return;
  earlier_ = earlier;
}

SourcePortRange::~SourcePortRange() {
  if (applied()) writeRange(earlier_);
}

}  // namespace moravin::test
