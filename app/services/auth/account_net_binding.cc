/*
 * Fills the five account hooks with callbacks that capture nothing and passes them on in one call.
 * Without an AuthService the reading hooks fall back to an empty text, nothing or 0.
 */
#include "services/auth/account_net_binding.h"

#include "net/account_hooks.h"
#include "services/auth/auth_service.h"
#include "services/auth/sign_out_route.h"

namespace moravin {

void AccountNetBinding::install() {
  AccountHooks::Hooks hooks;
  hooks.cookie = []() -> std::string {
    const AuthService* auth = AuthService::maybe();
    if (auth == nullptr || !auth->currentAccount()) return {};
    return auth->currentAccount()->cookie;
  };
  hooks.cookieValue = [](std::string_view name) -> std::optional<std::string> {
    const AuthService* auth = AuthService::maybe();
    if (auth == nullptr || !auth->currentAccount()) return std::nullopt;
    return auth->currentAccount()->cookieValue(name);
  };
  hooks.syncCookie = []() -> std::optional<std::string> {
    const AuthService* auth = AuthService::maybe();
    return auth != nullptr ? auth->syncCookie() : std::nullopt;
  };
  hooks.signOut = [] { SignOutRoute::signOut(); };
  hooks.generation = []() -> std::uint64_t {
    const AuthService* auth = AuthService::maybe();
    // AccountGeneration starts at 1 and counts up, so 0 stands apart from the values it gives
    // while counting.
    return auth != nullptr ? auth->generation().value() : 0;
  };
  AccountHooks::install(std::move(hooks));
}

}  // namespace moravin
