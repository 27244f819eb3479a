// Tells the user once per run, in the window, that the desktop's keyring did not keep the
// sign-in: it lives in memory until the program closes, and the next start asks to sign
// in again. Said when the keyring gives up, or, when that happened before the window
// could show anything, over the first page. UI thread.
#pragma once

#include <string>

namespace moravin {

class SecretStore;

class CookieNotKeptNotice final {
 public:
  CookieNotKeptNotice() = delete;

  // Follows `secrets` (which lives for the whole run).
  static void watch(SecretStore& secrets);
  // Shows the notice if it is owed and the window can show it; the first page calls it.
  static void showIfOwed();

  // The notice's title and text in the current language.
  [[nodiscard]] static std::string title();
  [[nodiscard]] static std::string text();
};

}  // namespace moravin
