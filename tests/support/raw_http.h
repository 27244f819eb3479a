// HTTP/1.1 spoken by hand over blocking loopback sockets: for tests and benchmarks that
// send the local service what no well-behaved client would (a body that never ends, a
// thousand idle connections), or that time a request without a client library's pooling.
#pragma once

#include <string>

namespace moravin::test {

// A connection to 127.0.0.1:`port` whose connect, sends and receives give up after
// `seconds`; -1 when it does not connect in that time.
[[nodiscard]] int connectTo(int port, int seconds);
// Whether all of `text` was sent.
bool sendAll(int fd, const std::string& text);
// The status of the answer's first line on `fd`; 0 when none came within its receive
// time-out or the connection ended first.
[[nodiscard]] int statusOn(int fd);
// Sends `text` on a fresh connection; the answer's status (0: none within 20 s).
[[nodiscard]] int roundTrip(int port, const std::string& text);
// Sends `text` on a fresh connection; all that came back until the service closed it
// (or nothing more came for 20 s).
[[nodiscard]] std::string answerTo(int port, const std::string& text);

}  // namespace moravin::test
