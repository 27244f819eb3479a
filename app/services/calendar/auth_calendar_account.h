// CalendarAccount over the registered AuthService and SubAccountService; a service that
// is not registered reads as signed out, sub-account 0 and an empty list. UI thread.
#pragma once

#include "services/calendar/calendar_account.h"

namespace moravin {

class AuthCalendarAccount final : public CalendarAccount {
 public:
  // The one instance the application's data services share.
  [[nodiscard]] static AuthCalendarAccount& shared();

  [[nodiscard]] bool isSignedIn() const override;
  [[nodiscard]] std::string syncUMid() const override;
  [[nodiscard]] std::int64_t currentSubAccount() const override;
  [[nodiscard]] std::vector<std::int64_t> subAccountIds() const override;
};

}  // namespace moravin
