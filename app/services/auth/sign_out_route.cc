#include "services/auth/sign_out_route.h"

#include "framework/ui/dialog_host.h"
#include "framework/ui/navigator.h"
#include "services/auth/auth_service.h"
#include "utils/logger.h"

namespace moravin {

void SignOutRoute::signOut() {
  if (AuthService* auth = AuthService::maybe()) auth->logout();
  toLogin();
}

void SignOutRoute::toLogin() {
  // A dialog left on top would show half-emptied account screens over the sign-in page.
  if (DialogHost* host = DialogHost::root()) {
    const std::size_t closed = host->closeAll();
    if (closed > 0) Logger::info("auth", "signed out: {} dialog layers closed", closed);
  }
  if (Navigator* root = Navigator::root()) root->offAll("/login");
}

}  // namespace moravin
