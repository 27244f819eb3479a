// The calendar account of a user who never signed in: no sync id, no sub-accounts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "services/calendar/calendar_account.h"

namespace moravin::test {

class LocalAccount final : public CalendarAccount {
 public:
  [[nodiscard]] bool isSignedIn() const override { return false; }
  [[nodiscard]] std::string syncUMid() const override { return {}; }
  [[nodiscard]] std::int64_t currentSubAccount() const override { return 0; }
  [[nodiscard]] std::vector<std::int64_t> subAccountIds() const override { return {}; }
};

}  // namespace moravin::test
