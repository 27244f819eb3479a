// Holds the group sign-in (AccountGroup) of a member of a shared account group and
// keeps it under "group_account"; the group cookie lives in the desktop's secret
// storage, never in the stored text. Permanent service; UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/controller.h"
#include "framework/registry.h"
#include "services/auth/account_group.h"
#include "services/auth/kept_cookie.h"

namespace moravin {

class SecretStore;
struct Account;

class AuthGroupService final : public Controller, public Registered<AuthGroupService> {
 public:
  static constexpr const char* kGroupAccount = "group_account";
  // Name of the group cookie in the secret storage.
  static constexpr const char* kCookieSecret = "group_cookie";

  // `secrets` outlives the service.
  explicit AuthGroupService(SecretStore& secrets);

  [[nodiscard]] const std::optional<AccountGroup>& accountGroup() const { return accountGroup_; }
  // Holds `group` and writes its stored form under "group_account"; its cookie goes to
  // the secret storage (an empty cookie removes the stored one). None stores the empty
  // text and removes the cookie.
  void setAccountGroup(std::optional<AccountGroup> group);

  // The raw text under "group_account" (empty when absent) and its setter.
  [[nodiscard]] std::string groupAccount() const;
  void setGroupAccount(const std::string& text);

  // Reads the stored group (when the text is not empty) without writing it back. A
  // "group_cookie" member left in the text by an older store is moved to the secret
  // storage and the text rewritten without it. A group whose cookie is looked up is
  // held once the secret storage answered (unless setAccountGroup() came first).
  void loadAccountGroup();
  // Runs `fn` once the load above has its answer; at once when none is awaited.
  void whenLoaded(std::function<void()> fn);

  // Empties every text of the held group and its type, and stores it again.
  void groupLogout();

  // Signs `account` in to its group with the account's own cookie (no token). A readable
  // reply goes to `onLoggedIn` (the caller stores it with setAccountGroup); a failure, an
  // unreadable reply included, is logged and shown with the request error toast.
  // `done` runs once the call finished, whatever the outcome.
  void groupLogin(const Account& account, std::function<void(AccountGroup)> onLoggedIn,
                  std::function<void()> done = nullptr);

 protected:
  void onInit() override { loadAccountGroup(); }

 private:
  // Whether the stored account had signed in (login type not 0).
  [[nodiscard]] static bool accountSignedInWhenStored();

  SecretStore& secrets_;
  std::optional<AccountGroup> accountGroup_;
  KeptCookie cookie_;
  std::uint64_t groupSets_ = 0;  // setAccountGroup() calls: a load answered later is dropped
  bool loading_ = false;
  std::vector<std::function<void()>> whenLoaded_;
};

}  // namespace moravin
