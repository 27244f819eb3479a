// Hands the HTTP layer what it needs of the account service (AccountHooks): the current
// cookie and its values, the sync cookie, and the sign-out with the way back to "/login".
// Each hook looks the service up when called, so installing once covers every later
// AuthService. UI thread.
#pragma once

namespace moravin {

class AccountNetBinding final {
 public:
  AccountNetBinding() = delete;
  static void install();
};

}  // namespace moravin
