// Request bodies as they arrive: each is kept whole by the service (not in libsoup's
// chunks and a flattened copy), held to its route's cap, and counted against the body
// bytes all requests may hold at once. A body over its cap, or one the budget cannot
// take, is refused from its headers or as it comes, on the raw connection, without
// reading the rest. Main context only.
#pragma once

#include <libsoup/soup.h>

#include <cstddef>
#include <memory>
#include <string>

#include "service/cloud_message.h"
#include "service/connection_table.h"

namespace moravin::service {

class BodyIntake final {
 public:
  // `connections` outlives the intake.
  BodyIntake(ConnectionTable& connections, std::size_t maxBytesInFlight);
  BodyIntake(const BodyIntake&) = delete;
  BodyIntake& operator=(const BodyIntake&) = delete;

  // The largest body a request to `path` (decoded, no leading "/") may carry: sync uploads
  // take the service's cap, everything else a few kilobytes.
  [[nodiscard]] static std::size_t capOf(const std::string& path);

  // `msg`'s headers came: its body is taken from here on, or it is refused.
  void onHeaders(SoupServerMessage* msg);
  void onChunk(SoupServerMessage* msg, GBytes* chunk);
  // Moves `msg`'s whole body into `body`; false when it was refused (and answered).
  [[nodiscard]] bool take(SoupServerMessage* msg, std::string& body);
  // Answers `reply` on the raw connection and closes it without reading the rest.
  void refuse(SoupServerMessage* msg, const Reply& reply);

 private:
  struct Budget {
    std::size_t inFlight = 0;  // body bytes held or promised by requests not yet answered
  };
  struct Intake;

  ConnectionTable& connections_;
  std::size_t maxBytesInFlight_;
  std::shared_ptr<Budget> budget_ = std::make_shared<Budget>();
};

}  // namespace moravin::service
