// The outside authentication service used for Google sign-in. It is never set up on
// this desktop, so asking for its current user always fails with its "no app" error;
// callers log it and close their loading overlay.
#pragma once

#include <functional>
#include <string>

namespace moravin {

class FireBaseUtil final {
 public:
  FireBaseUtil() = delete;
  static constexpr const char* kNoAppError = "[core/no-app] No Firebase App '[DEFAULT]' has been created";

  // Calls `onError` with kNoAppError (on a later main-loop turn, like the real call).
  static void currentUser(std::function<void(const std::string& uid)> onUser,
                          std::function<void(const std::string& error)> onError);
};

}  // namespace moravin
