// What the local service's server grants its clients: connections, sockets, time and body
// bytes. Shared by the parts of the server that enforce them.
#pragma once

#include <chrono>
#include <cstddef>

#include "service/cloud_service.h"
#include "service/socket_owner.h"

namespace moravin::service {

struct ServerLimits {
  // Open connections, sockets included; 0: from the descriptor limit when listening (half
  // of what is left above kReservedDescriptors, at most kMaxConnections).
  std::size_t maxConnections = 0;
  // Sign-in relay sockets need no session: they get a small share of their own.
  std::size_t maxRelaySockets = 64;
  // For a request's headers, from the connection's start (a connection carries one
  // request): a local client writes them as soon as it connected.
  std::chrono::milliseconds headersTimeout{std::chrono::seconds(5)};
  // For the whole body once its headers came: a live session's sync upload, up to the
  // service's largest cap.
  std::chrono::milliseconds bodyTimeout{std::chrono::seconds(120)};
  // The same for every other body, a few kilobytes a local client writes with its headers.
  std::chrono::milliseconds smallBodyTimeout{std::chrono::seconds(5)};
  // A body that brings less than BodyIntake::kProgressBytes in this long is ended.
  std::chrono::milliseconds bodyStallTimeout{std::chrono::seconds(10)};
  // From the whole request to the answer's last byte (a client that does not read). The
  // time a request spends with a pool (a sign-in's hash, an upload's merge) is not counted:
  // what a pool took on is answered, and its answer has this long from then.
  std::chrono::milliseconds answerTimeout{std::chrono::seconds(60)};
  // A sign-in relay waits for a person in a browser, not forever.
  std::chrono::milliseconds relayLifetime{std::chrono::minutes(15)};
  // Request bodies held at once, over all connections: four bodies at the largest cap.
  std::size_t maxBodyBytesInFlight = 4 * CloudService::kMaxBody;

  // How a client's owner is told (socket_owner.h); a test forces one way.
  OwnerLookup ownerLookup = OwnerLookup::either;

  static constexpr std::size_t kMaxConnections = 500;
  static constexpr std::size_t kReservedDescriptors = 64;  // the store, the log, GLib's own
};

}  // namespace moravin::service
