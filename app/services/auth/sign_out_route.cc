#include "services/auth/sign_out_route.h"

#include "framework/ui/dialog_host.h"
#include "framework/ui/navigator.h"
#include "services/auth/auth_service.h"
#include "utils/logger.h"

namespace moravin {

namespace {
std::function<bool()>& editorSaver() {
  static std::function<bool()> saver;
  return saver;
}
}  // namespace

void SignOutRoute::setEditorSaver(std::function<bool()> saver) { editorSaver() = std::move(saver); }

void SignOutRoute::storeEditors() {
  // The dialog layers close below without their own save, and after logout() the text
  // would have no account to go to: it is stored now, in the account it was typed in.
  if (editorSaver() && !editorSaver()()) {
    Logger::error("auth", "signed out with an editor whose text could not be stored: the typed text is lost");
  }
}

void SignOutRoute::signOut() {
  storeEditors();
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
