#include "modules/main/pages/cookie_not_kept_notice.h"

#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/label.h>

#include <memory>

#include "components/dialog/dialog_util.h"
#include "framework/ui/navigator.h"
#include "init/constants.h"
#include "res/language/language_service.h"
#include "services/auth/secret_store.h"

namespace moravin {

namespace {

constexpr int kCookieNoticeWidthChars = 44;  // the alert card's text width, as the other start-up notices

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
  auto* label = Gtk::make_managed<Gtk::Label>(text());
  label->get_style_context()->add_class("alert-content");
  label->set_line_wrap(true);
  label->set_max_width_chars(kCookieNoticeWidthChars);
  label->set_justify(Gtk::JUSTIFY_LEFT);
  label->set_xalign(0);
  label->set_margin_top(static_cast<int>(10 * scaleFactor));
  label->set_margin_bottom(static_cast<int>(5 * scaleFactor));
  label->set_margin_start(static_cast<int>(16 * scaleFactor));
  label->set_margin_end(static_cast<int>(16 * scaleFactor));
  DialogAlertOptions options;
  options.contentWidget = label;
  auto id = std::make_shared<DialogHost::Id>(0);
  *id = DialogUtil::showCupertinoAlertDialog(
      "", nullptr, LanguageService::tr("confirm"), [id] { DialogUtil::close(*id); }, title(), options);
  if (*id == 0) return;  // no dialog host yet: still owed
  gCookieNoticeTold = Told::shown;
  g_debug("keyring notice shown: %s", text().c_str());
}

}  // namespace moravin
