// Where every sign-out that the user did not ask for ends (a -1002 reply, the socket's
// "relogin", a change of group or of the user's type), and where the user's own sign-out
// ends too: every dialog layer over the window closes (the settings dialog, account cards,
// alerts, the loading overlay), then the routes are replaced by the sign-in page. UI thread.
#pragma once

#include <functional>

namespace moravin {

class SignOutRoute final {
 public:
  SignOutRoute() = delete;

  // Stores the open editors into the signed-in account (the saver set at start-up), signs
  // it out (AuthService::logout), then toLogin(). A sign-out the user did not ask for
  // cannot wait and nobody can answer an editor: what each holds is stored as typed, and
  // only text whose write failed is logged as lost.
  static void signOut();
  // Stores every open editor as typed into the account still signed in, as signOut() does
  // first; the user's own sign-out, which ends at toLogin() once the service heard it,
  // calls it before its logout. Text whose write failed is logged as lost.
  static void storeEditors();
  // What stores every open editor as typed (a reminder whose moment passed included);
  // false when a write failed. Set at start-up (services know no screen).
  static void setEditorSaver(std::function<bool()> saver);
  // Closes every dialog layer and replaces the routes with "/login".
  static void toLogin();
};

}  // namespace moravin
