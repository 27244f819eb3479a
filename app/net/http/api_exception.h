// A transport failure before it becomes an envelope: what kind it was, the HTTP
// client's own message and, when the server answered, its status and body. Plain
// value; any thread.
#pragma once

#include <optional>
#include <string>

namespace moravin {

struct ApiException {
  enum class Kind {
    badResponse,  // the server answered with a status outside 2xx
    socket,       // no connection: refused, unreachable, name not resolved, dropped
    timeout,      // connect or receive time-out
    cancelled,    // cancelled by the caller's owner
    other,        // anything else (TLS failure, bad address, reply too large, ...)
  };

  Kind kind = Kind::other;
  std::string message;
  std::optional<int> status;  // only for a server answer
  std::string responseBody;

  // The "error" member of the response body when it is a non-empty text, otherwise
  // the failure message.
  [[nodiscard]] std::string toString() const;
};

}  // namespace moravin
