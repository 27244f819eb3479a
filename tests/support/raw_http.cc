/*
 * Plain blocking sockets carry a request given as raw text to a loopback port and read back either
 * the status or the whole answer. roundTrip() and answerTo() each open, use and close their own
 * connection; a caller of connectTo() owns the descriptor and closes it.
 */
#include "support/raw_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>

namespace moravin::test {

int connectTo(int port, int seconds) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  timeval timeout{seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);  // bounds connect() too
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool sendAll(int fd, const std::string& text) {
  for (std::size_t sent = 0; sent < text.size();) {
    // send() may take only part of the text, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error return instead of a SIGPIPE that would end the test program.
    const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

int statusOn(int fd) {
  std::string in;
  char buffer[4096];
  while (in.find("\r\n") == std::string::npos) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return 0;
    in.append(buffer, static_cast<std::size_t>(n));
  }
  // In "HTTP/1.1 404 Not Found" the prefix takes 9 characters and the code the next 3, hence at
  // least 12; atoi stops at the space and gives 404.
  return in.rfind("HTTP/1.1 ", 0) == 0 && in.size() >= 12 ? std::atoi(in.c_str() + 9) : 0;
}

int roundTrip(int port, const std::string& text) {
  const int fd = connectTo(port, 20);
  if (fd < 0) return 0;
  const int status = sendAll(fd, text) ? statusOn(fd) : 0;
  ::close(fd);
  return status;
}

std::string answerTo(int port, const std::string& text) {
  const int fd = connectTo(port, 20);
  if (fd < 0) return {};
  std::string in;
  if (sendAll(fd, text)) {
    char buffer[4096];
    // Ends on 0 (closed) or -1 (time-out or error), keeping what was read so far.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) in.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return in;
}

}  // namespace moravin::test
