// What the client of an upgraded connection may send the service: a WebSocket of this
// service carries no client data but a short answer now and then, so once armed, its
// client's bytes are taken from a small allowance that refills slowly, and past it the
// reads fail and libsoup closes the socket. Counted on the stream the service hands
// libsoup, so every byte of every frame counts, a message's fragments too (libsoup bounds
// each frame, not the message). Main context only.
#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <memory>

namespace moravin::service {

class ClientAllowance final {
 public:
  static constexpr std::size_t kBytes = 64u << 10;         // at most, at once
  static constexpr std::size_t kRefillPerSecond = 1u << 10;  // a sync's answer is a few hundred bytes

  // A stream over `base` (not taken) whose reads are counted against `allowance`.
  [[nodiscard]] static GIOStream* counted(GIOStream* base, std::shared_ptr<ClientAllowance> allowance);

  // From now on the client's bytes are counted.
  void arm();
  // Takes `bytes` the client sent; false once they are more than it has left.
  [[nodiscard]] bool take(std::size_t bytes);

 private:
  bool armed_ = false;
  double left_ = kBytes;
  gint64 lastRefill_ = 0;  // monotonic microseconds
};

}  // namespace moravin::service
