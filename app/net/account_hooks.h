// What the HTTP layer needs of the signed-in account (its cookie, one of the cookie's
// values, the sync cookie) and what it must trigger (the sign-out after an invalid
// sign-in). The account service installs them at start-up, so the client sits below
// the services it serves. Until then the client behaves as signed out. UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace moravin {

class AccountHooks final {
 public:
  struct Hooks {
    // The current account's cookie; empty when no one is signed in.
    std::function<std::string()> cookie;
    // One value of the current cookie ("name=value" pairs); nullopt when absent.
    std::function<std::optional<std::string>(std::string_view name)> cookieValue;
    // The cookie of the sync calls; nullopt without one.
    std::function<std::optional<std::string>()> syncCookie;
    // Signs the account out and shows the sign-in page.
    std::function<void()> signOut;
    // Which account requests speak for now: it moves on at every sign-in, sign-out
    // and account switch. A request remembers it at sending, so that a late reply
    // meant for an earlier account cannot end the current one's session.
    std::function<std::uint64_t()> generation;
  };

  AccountHooks() = delete;
  static void install(Hooks hooks);
  static void reset();

  [[nodiscard]] static std::string cookie();
  [[nodiscard]] static std::optional<std::string> cookieValue(std::string_view name);
  [[nodiscard]] static std::optional<std::string> syncCookie();
  // Whether someone is signed in: the current account has a cookie.
  [[nodiscard]] static bool signedIn() { return !cookie().empty(); }
  static void signOut();
  // 0 until the hooks are installed.
  [[nodiscard]] static std::uint64_t generation();
};

}  // namespace moravin
