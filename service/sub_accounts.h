// The sub-accounts of an account (the default one, id 0, and those added): listed,
// added, renamed and deleted through "api/users/subaccount/...". Each change moves the
// "user_sub_account" configuration value on, which tells the account's devices to fetch
// the list again. A deleted sub-account stays as a tombstone, so a new one never takes
// its id and with it its records. The work runs with the store's mutex held, like every
// sync handler's.
//
//   if (auto work = subAccounts.work(request)) outcome = (*work)(mid, changes);
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "service/cloud_message.h"
#include "service/service_store.h"
#include "service/sync_wire.h"

namespace moravin::service {

class SubAccounts final {
 public:
  // What a request asks of the signed-in account `mid`; the changes it made go into
  // `changes`. Mutex held.
  using Work = std::function<wire::Outcome(const std::string& mid, std::vector<wire::Change>& changes)>;

  // Sub-accounts of one account at most, and the characters of a name (the page takes 12).
  static constexpr std::size_t kMaxSubAccounts = 100;
  static constexpr std::size_t kMaxSubAccountName = 64;

  explicit SubAccounts(ServiceStore& store);
  SubAccounts(const SubAccounts&) = delete;
  SubAccounts& operator=(const SubAccounts&) = delete;

  // Whether `path` is under the sub-accounts' prefix.
  [[nodiscard]] static bool isSubAccountPath(const std::string& path);
  // The work `request` asks for; nothing when it is no sub-account request.
  [[nodiscard]] std::optional<Work> work(const Request& request);

 private:
  wire::Outcome list(const std::string& mid, const std::string& lang);
  // Moves "user_sub_account" on after a change of the account's sub-accounts.
  wire::Outcome changed(const std::string& mid, std::vector<wire::Change>& changes);

  ServiceStore& store_;
};

}  // namespace moravin::service
