// Request bodies as they arrive: each is kept whole by the service (not in libsoup's
// chunks and a flattened copy), held to its cap, and counted, as its bytes arrive, against
// the body bytes all requests may hold at once: a declared length promises nothing. Only
// a sync upload whose cookie names a live session may carry a large body. A body over its
// cap, or one the budget cannot take, is refused from its headers or as it comes, on the
// raw connection, without reading the rest; a body that stops coming is ended.
// Main context only.
#pragma once

#include <libsoup/soup.h>

#include <cstddef>
#include <memory>
#include <string>

#include "service/cloud_message.h"
#include "service/cloud_service.h"
#include "service/connection_table.h"
#include "service/server_limits.h"

namespace moravin::service {

class BodyIntake final {
 public:
  // Every reference outlives the intake.
  BodyIntake(ConnectionTable& connections, CloudService& service, const ServerLimits& limits);
  BodyIntake(const BodyIntake&) = delete;
  BodyIntake& operator=(const BodyIntake&) = delete;

  // The largest body a request to `path` (decoded, no leading "/") may carry: sync uploads
  // of a signed-in client (`session`) take the service's cap, everything else a few kilobytes.
  [[nodiscard]] static std::size_t capOf(const std::string& path, bool session = true);
  // Bytes a body must bring within each ServerLimits::bodyStallTimeout to go on.
  static constexpr std::size_t kProgressBytes = 16u << 10;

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
  CloudService& service_;
  const ServerLimits& limits_;
  std::shared_ptr<Budget> budget_ = std::make_shared<Budget>();
};

}  // namespace moravin::service
