#include "routes/app_pages.h"

#include <gtkmm/box.h>

#include "modules/editor/pages/editor_page2.h"
#include "modules/history/pages/history_list_page.h"
#include "modules/login/bindings/login_binding.h"
#include "modules/login/pages/login_page.h"
#include "modules/main/bindings/main_binding.h"
#include "modules/main/pages/main_page.h"
#include "modules/main/pages/splash_page.h"
#include "modules/notify/bindings/reminder_binding.h"
#include "modules/notify/pages/reminder_page.h"

namespace moravin {

namespace {

// A route whose screen is not part of the program yet shows an empty page.
Gtk::Widget* emptyPage() { return Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL); }

RouteDef route(const char* name, std::function<Gtk::Widget*()> page, RouteTransition t,
               std::function<void(RouteScope&)> binding = nullptr) {
  return RouteDef{name, std::move(page), std::move(binding), t};
}

}  // namespace

std::vector<RouteDef> AppPages::routes() {
  using T = RouteTransition;
  const auto empty = [] { return emptyPage(); };
  return {
      route("/splash", [] { return Gtk::make_managed<SplashPage>(); }, T::none),
      route("/", [] { return Gtk::make_managed<MainPage>(); }, T::none, &MainBinding::dependencies),
      route("/login", [] { return Gtk::make_managed<LoginPage>(); }, T::slide, &LoginBinding::dependencies),
      route("/regist", empty, T::slide),
      route("/forgetpwd", empty, T::slide),
      route("/editor", empty, T::slide),
      route("/editorfade", empty, T::fade),
      route("/editor2", [] { return Gtk::make_managed<EditorPage2>(); }, T::slide),
      route("/editorfade2", [] { return Gtk::make_managed<EditorPage2>(); }, T::fade),
      route("/historylist", [] { return Gtk::make_managed<HistoryListPage>(); }, T::slide),
      route("/search", empty, T::slide),
      route("/reminder", [] { return Gtk::make_managed<ReminderPage>(); }, T::slide, &ReminderBinding::dependencies),
      route("/language", empty, T::slide),
      route("/theme", empty, T::slide),
      route("/calendarset", empty, T::slide),
      route("/cellset", empty, T::slide),
      route("/notifyset", empty, T::slide),
      route("/otherset", empty, T::slide),
      route("/accountset", empty, T::slide),
      route("/accountsecurity", empty, T::slide),
      route("/modifyname", empty, T::slide),
      route("/modifypwd", empty, T::slide),
      route("/onlinedevice", empty, T::slide),
      route("/bindemail", empty, T::slide),
      route("/logoff", empty, T::slide),
      route("/logoffemail", empty, T::slide),
      route("/about", empty, T::slide),
      route("/multisync", empty, T::slide),
      route("/homewidget", empty, T::slide),
      route("/widgetcalendarset", empty, T::slide),
      route("/widgetweekset", empty, T::slide),
      route("/widgettodayset", empty, T::slide),
      route("/privacypolicy", empty, T::slide),
      route("/useragreement", empty, T::slide),
      route("/importsyscal", empty, T::slide),
  };
}

}  // namespace moravin
