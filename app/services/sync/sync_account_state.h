// Which account and mode a sync request speaks for: the account generation, the sync
// cookie and the private/group flag at the moment the request was sent. A reply is
// applied only while the live state still equals the one its request started for; the
// sign-in, sign-out and mode-switch messages come a main-loop turn later than the change
// itself, so the live state is what is compared. Plain value; UI thread (current()
// reads services).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace moravin {

struct SyncAccountState {
  std::uint64_t generation = 0;
  std::optional<std::string> syncCookie;
  bool privateMode = false;

  // The state now: AuthService's sync cookie and SubAccountService's mode flag (each
  // empty or false while that service is not registered).
  [[nodiscard]] static SyncAccountState current();

  friend bool operator==(const SyncAccountState&, const SyncAccountState&) = default;
};

}  // namespace moravin
