/*
 * Answers the data services' account questions by asking the two account services, which are
 * looked up again on each call, so one registered later is picked up without further setup.
 */
#include "services/calendar/auth_calendar_account.h"

#include "services/auth/auth_service.h"
#include "services/auth/sub_account_service.h"

namespace moravin {

AuthCalendarAccount& AuthCalendarAccount::shared() {
  // Built on the first call and kept until the program ends; it holds no data of its own.
  static AuthCalendarAccount account;
  return account;
}

bool AuthCalendarAccount::isSignedIn() const {
  const AuthService* auth = AuthService::maybe();
  return auth != nullptr && auth->isSignedIn();
}

std::string AuthCalendarAccount::syncUMid() const {
  const AuthService* auth = AuthService::maybe();
  return auth != nullptr ? auth->syncUMid().value_or("") : std::string();
}

std::int64_t AuthCalendarAccount::currentSubAccount() const {
  SubAccountService* subs = SubAccountService::maybe();
  return subs != nullptr ? subs->currentSubAccount() : 0;
}

std::vector<std::int64_t> AuthCalendarAccount::subAccountIds() const {
  std::vector<std::int64_t> ids;
  if (const SubAccountService* subs = SubAccountService::maybe()) {
    for (const SubAccount& sub : subs->subAccounts()) ids.push_back(sub.id);
  }
  return ids;
}

}  // namespace moravin
