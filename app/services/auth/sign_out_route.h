// Where every sign-out that the user did not ask for ends (a -1002 reply, the socket's
// "relogin", a change of group or of the user's type), and where the user's own sign-out
// ends too: every dialog layer over the window closes (the settings dialog, account cards,
// alerts, the loading overlay), then the routes are replaced by the sign-in page. UI thread.
#pragma once

namespace moravin {

class SignOutRoute final {
 public:
  SignOutRoute() = delete;

  // Signs the current account out (AuthService::logout), then toLogin().
  static void signOut();
  // Closes every dialog layer and replaces the routes with "/login".
  static void toLogin();
};

}  // namespace moravin
