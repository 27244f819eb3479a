// The account of a user who never signed in, for benchmarks. Stateless.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "services/calendar/calendar_account.h"

namespace moravin {

class BenchSignedOutAccount final : public CalendarAccount {
 public:
  [[nodiscard]] bool isSignedIn() const override { return false; }
  [[nodiscard]] std::string syncUMid() const override { return {}; }
  [[nodiscard]] std::int64_t currentSubAccount() const override { return 0; }
  [[nodiscard]] std::vector<std::int64_t> subAccountIds() const override { return {}; }
};

}  // namespace moravin
