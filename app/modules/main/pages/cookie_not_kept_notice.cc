#include "modules/main/pages/cookie_not_kept_notice.h"

#include <glib.h>
#include <glibmm/main.h>

#include "framework/ui/navigator.h"
#include "modules/main/pages/notice_alert.h"
#include "res/language/language_service.h"
#include "services/auth/secret_store.h"

namespace moravin {

namespace {

enum class Told { no, owed, shown };
Told gCookieNoticeTold = Told::no;

}  // namespace

std::string CookieNotKeptNotice::title() { return LanguageService::tr("cookieNotKeptTitle"); }
std::string CookieNotKeptNotice::text() { return LanguageService::tr("cookieNotKept"); }

void CookieNotKeptNotice::watch(SecretStore& secrets) {
  auto tell = [] {
    if (gCookieNoticeTold != Told::no) return;
    gCookieNoticeTold = Told::owed;
    // On its own turn: the keyring's answer may arrive in the middle of a page change.
    Glib::signal_idle().connect_once([] { showIfOwed(); });
  };
  if (secrets.notKept()) tell();
  secrets.signalNotKept().connect(tell);
}

void CookieNotKeptNotice::showIfOwed() {
  // Before the first page there is no window to speak in: the splash asks again.
  if (gCookieNoticeTold != Told::owed || Navigator::root() == nullptr) return;
  if (showNoticeAlert(title(), text()) == 0) return;  // no dialog host yet: still owed
  gCookieNoticeTold = Told::shown;
  g_debug("keyring notice shown: %s", text().c_str());
}

}  // namespace moravin
