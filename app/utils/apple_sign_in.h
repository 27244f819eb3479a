// Sign in with Apple as this desktop knows it: there is no native side, so every
// credential request fails (on a later main-loop turn, like the real call).
#pragma once

#include <functional>
#include <string>

namespace moravin {

struct AppleCredential {
  std::string userIdentifier;
  std::string identityToken;
  std::string authorizationCode;
};

class AppleSignIn final {
 public:
  AppleSignIn() = delete;
  static constexpr const char* kNotAvailable = "Sign in with Apple is not available on this platform";

  // Asks for a credential with the scopes e-mail and full name.
  static void getAppleIDCredential(std::function<void(const AppleCredential&)> onCredential,
                                   std::function<void(const std::string& error)> onError);
};

}  // namespace moravin
