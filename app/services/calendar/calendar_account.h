// What the data services read of the account state: whether someone is signed in, the
// owner id their records carry, the current sub-account and the sub-account list. An
// interface so that tests can stand in for the account services. UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace moravin {

class CalendarAccount {
 public:
  virtual ~CalendarAccount() = default;

  // Signed in while the current account has a non-empty cookie.
  [[nodiscard]] virtual bool isSignedIn() const = 0;
  // The owner id of synced records (`AuthService.syncUMid`); empty when there is none.
  [[nodiscard]] virtual std::string syncUMid() const = 0;
  // The current sub-account (0, the default space, when none is chosen).
  [[nodiscard]] virtual std::int64_t currentSubAccount() const = 0;
  // The ids of the owner's sub-account list in list order; empty when there is none.
  [[nodiscard]] virtual std::vector<std::int64_t> subAccountIds() const = 0;
};

}  // namespace moravin
