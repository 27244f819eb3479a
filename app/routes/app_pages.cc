/*
 * Builds the table that ties each route name to a page factory, a transition and, for some routes,
 * a binding. AppPages::routes() makes one RouteDef per entry through route(), and a settings page
 * that needs a title bar gets wrapped by withBackBar() inside its factory. Building the table
 * creates no widget: the factories are only stored, and each call of one makes a new page. The
 * factories capture nothing, so the table depends on no state held here.
 */
#include "routes/app_pages.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "modules/editor/pages/editor_page.h"
#include "modules/editor/pages/editor_page2.h"
#include "modules/history/pages/history_list_page.h"
#include "modules/login/bindings/forget_pwd_binding.h"
#include "modules/login/bindings/login_binding.h"
#include "modules/login/bindings/regist_binding.h"
#include "modules/login/pages/forget_pwd_page.h"
#include "modules/login/pages/login_page.h"
#include "modules/login/pages/regist_page.h"
#include "modules/main/bindings/main_binding.h"
#include "modules/main/pages/main_page.h"
#include "modules/main/pages/splash_page.h"
#include "modules/mine/bindings/account_page_binding.h"
#include "modules/mine/bindings/account_setting_binding.h"
#include "modules/mine/bindings/calendar_setting_binding.h"
#include "modules/mine/bindings/cell_setting_binding.h"
#include "modules/mine/pages/account_security_page.h"
#include "modules/mine/pages/account_setting_page.h"
#include "modules/mine/pages/bind_email_page.h"
#include "modules/mine/pages/about_page.h"
#include "modules/mine/pages/calendar_setting_page.h"
#include "modules/mine/pages/logoff_email_page.h"
#include "modules/mine/pages/logoff_page.h"
#include "modules/mine/pages/modify_name_page.h"
#include "modules/mine/pages/modify_pwd_page.h"
#include "modules/mine/pages/online_device_page.h"
#include "modules/mine/pages/cell_setting_page.h"
#include "modules/mine/pages/home_widget_page.h"
#include "modules/mine/pages/language_page.h"
#include "modules/mine/pages/multi_sync_page.h"
#include "modules/mine/pages/notify_setting_page.h"
#include "modules/mine/pages/other_setting_page.h"
#include "modules/mine/pages/privacy_policy_page.h"
#include "modules/mine/pages/theme_page.h"
#include "modules/mine/pages/widget_calendar_setting_page.h"
#include "modules/mine/pages/widget_today_setting_page.h"
#include "modules/mine/pages/user_agreement_page.h"
#include "modules/mine/pages/widget_week_setting_page.h"
#include "modules/search/pages/search_page.h"
#include "components/button/zq_back_button.h"
#include "components/common/zq_window_caption.h"
#include "res/language/language_service.h"
#include "modules/notify/bindings/reminder_binding.h"
#include "modules/notify/pages/reminder_page.h"
#include "modules/syscal/bindings/import_syscal_binding.h"
#include "modules/syscal/pages/import_syscal_page.h"

namespace moravin {

namespace {

// Takes the transition before the binding, unlike RouteDef, so that the binding can be left out. A
// route given without one carries an empty std::function, which has to be tested before it is
// called. For example, "/theme" passes a name, a factory and T::slide and ends up with no binding,
// while "/login" also passes &LoginBinding::dependencies.
RouteDef route(const char* name, std::function<Gtk::Widget*()> page, RouteTransition t,
               std::function<void(RouteScope&)> binding = nullptr) {
  // The braces follow the order RouteDef takes: name, page, binding, transition. Both functions
  // were received by value, so they are moved on rather than copied again.
  return RouteDef{name, std::move(page), std::move(binding), t};
}

// A settings page opened on the application's own navigator: a title bar with the back
// button above it, so there is a way back to where it was opened from.
Gtk::Widget* withBackBar(Gtk::Widget* page, const char* titleKey) {
  // Every widget made here is managed, so the container it is packed into owns it. The caller gets
  // only the outer box and has to put it into a container of its own; when the box is destroyed,
  // the bar, the title and the page go with it. The page passed in must therefore have no other
  // parent.
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  box->get_style_context()->add_class("page");
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  bar->pack_start(*Gtk::make_managed<ZQBackButton>(), false, false);
  // The locale handler below keeps titleKey as a bare pointer, so the text must outlive the label;
  // the string literals passed from routes() do. The handler is tracked against the label and is
  // dropped when the label is destroyed, so it cannot reach a title that is gone.
  auto* title = Gtk::make_managed<Gtk::Label>(LanguageService::tr(titleKey));
  title->get_style_context()->add_class("textTitle16");
  // The title follows a language switch while the page is open.
  LanguageService::getInstance().signalLocaleChanged().connect(
      sigc::track_obj([title, titleKey] { title->set_text(LanguageService::tr(titleKey)); }, *title));
  // Packed to expand and fill, so it takes up free width in the bar, whereas the back button keeps
  // its natural size.
  bar->pack_start(*Gtk::make_managed<DragToMoveArea>(), true, true);
  // Set as the centre widget instead of being packed, so the title is centred on the whole bar and
  // not on the space left over by the back button.
  bar->set_center_widget(*title);
  // The bar goes in first and does not expand, which keeps it at the top at its natural height;
  // the page then receives all the remaining height.
  box->pack_start(*bar, false, false);
  box->pack_start(*page, true, true);
  return box;
}

}  // namespace

// Returns a fresh table on each call. The first entry's name has to stay equal to
// AppPages::kInitial, so a rename of "/splash" must be made in both places. The braced list is
// copied into the vector, so whatever a RouteDef holds must be copyable; a factory with a
// move-only capture would not compile.
std::vector<RouteDef> AppPages::routes() {
  using T = RouteTransition;
  // "/editor" and "/editorfade" build the same page and differ only in the transition, as do
  // "/editor2" and "/editorfade2". Entries using withBackBar() pass a translation key, not a
  // finished title: "/cellset" passes "cell", which is translated when the page is built. The
  // account pages from "/accountsecurity" to "/logoffemail" share the AccountPageBinding template,
  // so a page added there names its own controller as the argument.
  return {
      route("/splash", [] { return Gtk::make_managed<SplashPage>(); }, T::none),
      route("/", [] { return Gtk::make_managed<MainPage>(); }, T::none, &MainBinding::dependencies),
      route("/login", [] { return Gtk::make_managed<LoginPage>(); }, T::slide, &LoginBinding::dependencies),
      route("/regist", [] { return Gtk::make_managed<RegistPage>(); }, T::slide, &RegistBinding::dependencies),
      route("/forgetpwd", [] { return Gtk::make_managed<ForgetPwdPage>(); }, T::slide,
            &ForgetPwdBinding::dependencies),
      route("/editor", [] { return Gtk::make_managed<EditorPage>(); }, T::slide),
      route("/editorfade", [] { return Gtk::make_managed<EditorPage>(); }, T::fade),
      route("/editor2", [] { return Gtk::make_managed<EditorPage2>(); }, T::slide),
      route("/editorfade2", [] { return Gtk::make_managed<EditorPage2>(); }, T::fade),
      route("/historylist", [] { return Gtk::make_managed<HistoryListPage>(); }, T::slide),
      route("/search", [] { return Gtk::make_managed<SearchPage>(); }, T::slide),
      route("/reminder", [] { return Gtk::make_managed<ReminderPage>(); }, T::slide, &ReminderBinding::dependencies),
      route("/language", [] { return withBackBar(Gtk::make_managed<LanguagePage>(), "change_language"); }, T::slide),
      route("/theme", [] { return withBackBar(Gtk::make_managed<ThemePage>(), "change_theme"); }, T::slide),
      route("/calendarset", [] { return withBackBar(Gtk::make_managed<CalendarSettingPage>(), "calendar"); },
            T::slide, &CalendarSettingBinding::dependencies),
      route("/cellset", [] { return withBackBar(Gtk::make_managed<CellSettingPage>(), "cell"); }, T::slide,
            &CellSettingBinding::dependencies),
      route("/notifyset", [] { return withBackBar(Gtk::make_managed<NotifySettingPage>(), "notifySetting"); },
            T::slide),
      route("/otherset", [] { return withBackBar(Gtk::make_managed<OtherSettingPage>(), "otherSetting"); }, T::slide),
      route("/accountset", [] { return withBackBar(Gtk::make_managed<AccountSettingPage>(), "accountSetting"); },
            T::slide, &AccountSettingBinding::dependencies),
      route("/accountsecurity", [] { return Gtk::make_managed<AccountSecurityPage>(); }, T::slide,
            &AccountPageBinding<AccountSecurityController>::dependencies),
      route("/modifyname", [] { return Gtk::make_managed<ModifyNamePage>(); }, T::slide,
            &AccountPageBinding<ModifyNameController>::dependencies),
      route("/modifypwd", [] { return Gtk::make_managed<ModifyPwdPage>(); }, T::slide,
            &AccountPageBinding<ModifyPwdController>::dependencies),
      route("/onlinedevice", [] { return Gtk::make_managed<OnlineDevicePage>(); }, T::slide,
            &AccountPageBinding<OnlineDeviceController>::dependencies),
      route("/bindemail", [] { return Gtk::make_managed<BindEmailPage>(); }, T::slide,
            &AccountPageBinding<BindEmailController>::dependencies),
      route("/logoff", [] { return Gtk::make_managed<LogoffPage>(); }, T::slide,
            &AccountPageBinding<LogoffController>::dependencies),
      route("/logoffemail", [] { return Gtk::make_managed<LogoffEmailPage>(); }, T::slide,
            &AccountPageBinding<LogoffEmailController>::dependencies),
      route("/about", [] { return withBackBar(Gtk::make_managed<AboutPage>(), "aboutUs"); }, T::slide),
      route("/multisync", [] { return withBackBar(Gtk::make_managed<MultiSyncPage>(), "mutiClientSync"); },
            T::slide),
      route("/homewidget", [] { return Gtk::make_managed<HomeWidgetPage>(); }, T::slide),
      route("/widgetcalendarset", [] { return Gtk::make_managed<WidgetCalendarSettingPage>(); }, T::slide),
      route("/widgetweekset", [] { return Gtk::make_managed<WidgetWeekSettingPage>(); }, T::slide),
      route("/widgettodayset", [] { return Gtk::make_managed<WidgetTodaySettingPage>(); }, T::slide),
      route("/privacypolicy", [] { return Gtk::make_managed<PrivacyPolicyPage>(); }, T::slide),
      route("/useragreement", [] { return Gtk::make_managed<UserAgreementPage>(); }, T::slide),
      route("/importsyscal", [] { return Gtk::make_managed<ImportSyscalPage>(); }, T::slide,
            &ImportSyscalBinding::dependencies),
  };
}

}  // namespace moravin
