#include "modules/main/pages/splash_page.h"

#include <glibmm/main.h>

#include "components/common/loading_empty.h"
#include "framework/ui/navigator.h"
#include "modules/main/controllers/splash_flow.h"
#include "modules/main/pages/cookie_not_kept_notice.h"
#include "modules/main/pages/damaged_data_notice.h"

namespace moravin {

namespace {
std::function<void()>& frameRelease() {
  static std::function<void()> f;
  return f;
}
}  // namespace

void SplashPage::setFrameRelease(std::function<void()> release) { frameRelease() = std::move(release); }

SplashPage::SplashPage() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) { get_style_context()->add_class("page"); }

SplashPage::~SplashPage() { waitShown_.disconnect(); }

void SplashPage::showWaiting() {
  auto* waiting = Gtk::make_managed<LoadingEmpty>("loading");
  pack_start(*waiting, true, true);
  waiting->show_all();
  if (frameRelease()) frameRelease()();
}

void SplashPage::on_map() {
  Gtk::Box::on_map();
  if (started_) return;
  started_ = true;
  // After the first frame: decide, then release the held frame 200 ms later.
  // Nothing here refers to the page: the decision replaces (and destroys) it.
  Glib::signal_idle().connect_once([] {
    SplashFlow::run([](const std::string& route) {
      if (Navigator* nav = Navigator::root()) nav->replace(route);
      // Over whichever page comes first: a box cut at opening is told once.
      DamagedDataNotice::showOnce();
      CookieNotKeptNotice::showIfOwed();
      Glib::signal_timeout().connect_once(
          [] {
            if (frameRelease()) frameRelease()();
          },
          kSplashReleaseMs);
    });
  });
  // The decision replaces (and destroys) the page, which ends this wait.
  waitShown_ = Glib::signal_timeout().connect([this] {
    showWaiting();
    return false;
  }, kWaitShownMs);
}

}  // namespace moravin
