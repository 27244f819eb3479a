/*
 * Answers questions about the stored account for the event tabs. With no auth service registered
 * or no current account, both answers are false, so the tabs list events without the sub-account
 * restriction.
 */
#include "modules/notify/pages/event_tab_deps.h"

#include "services/auth/auth_service.h"

namespace moravin {

bool EventTabDeps::sharedMember() {
  AuthService* auth = Registry::instance().find<AuthService>();
  if (!auth || !auth->currentAccount()) return false;
  const std::string& type = auth->currentAccount()->userType;
  return type == "share" || type == "sub_share";
}

bool EventTabDeps::wechatSubscribed() {
  AuthService* auth = Registry::instance().find<AuthService>();
  return auth && auth->currentAccount() && auth->currentAccount()->isWechatsub;
}

}  // namespace moravin
