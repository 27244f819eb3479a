/*
 * Reads the account generation, the sync cookie and the private flag from the live services; an
 * empty cookie becomes no cookie, so callers need test only whether the optional is set.
 */
#include "services/sync/sync_account_state.h"

#include "services/auth/auth_service.h"
#include "services/auth/sub_account_service.h"

namespace moravin {

SyncAccountState SyncAccountState::current() {
  SyncAccountState state;
  if (const AuthService* auth = AuthService::maybe()) {
    state.generation = auth->generation().value();
    state.syncCookie = auth->syncCookie();
  }
  if (state.syncCookie && state.syncCookie->empty()) state.syncCookie.reset();  // signed out
  if (const SubAccountService* subs = SubAccountService::maybe()) state.privateMode = subs->showPrivateAccount();
  return state;
}

}  // namespace moravin
