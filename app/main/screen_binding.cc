#include "main/screen_binding.h"

#include <glib.h>
#include <gtkmm/widget.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/ui/navigator.h"
#include "init/app_init.h"
#include "components/dialog/dialog_util.h"
#include "init/constants.h"
#include "main/default_app.h"
#include "modules/editor/pages/editor_page2.h"
#include "modules/history/pages/history_list_page.h"
#include "modules/home/pages/editor_event_opener.h"
#include "modules/home/pages/home_page.h"
#include "modules/home/views/zidevivira/zi_devivira_editor_entry.h"
#include "modules/main/controllers/main_controller.h"
#include "modules/main/controllers/splash_flow.h"
#include "modules/search/pages/search_page.h"
#include "services/auth/auth_group_service.h"
#include "services/auth/auth_service.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/calendar_service.h"
#include "services/launch/holiday_service.h"
#include "services/launch/launch_service.h"
#include "services/auth/secret_store.h"
#include "services/sync/owed_sync.h"
#include "modules/main/pages/cookie_not_kept_notice.h"
#include "modules/main/pages/notice_alert.h"
#include "services/reminder/reminder_notifier.h"
#include "framework/registry.h"
#include "services/ws/ws_service.h"
#include "utils/logger.h"

namespace moravin {

void ScreenBinding::dependencies() {
  SplashFlow::Hooks& splash = SplashFlow::hooks();
  splash.loadAccount = [](std::function<void()> loaded) {
    // The group's look-up started with its service; both cookies are known before the
    // first route is chosen or anything syncs.
    AuthService::to().loadAccount(
        [loaded = std::move(loaded)] { AuthGroupService::to().whenLoaded(loaded); });
  };
  splash.hasCookie = [] { return AuthService::to().isSignedIn(); };
  splash.initCalendarService = [](std::function<void()> loaded) {
    // The events were decoded beside the start-up until here.
    DefaultApp::awaitBoxes();
    std::string error;
    if (!CalendarService::to().initCalendarService(&error)) Logger::error("startup", "calendar engine: {}", error);
    loaded();  // the data services have their records either way
    // Changes left unsent by an earlier run go out once the service answers.
    OwedSync::to().recordsLoaded();
  };
  splash.isUnauthItemsExist = [] { return CalendarDataService::to().isUnauthDataExist(); };
  splash.isUnauthEventsExist = [] { return CalendarEventService::to().isUnauthDataExist(); };

  // A sign-in the keyring did not keep is told in the window.
  if (SecretStore* secrets = Registry::instance().find<SecretStore>()) CookieNotKeptNotice::watch(*secrets);
  // So is a reminder the desktop could not show, in the alert card: it stays until it is
  // read, as nothing else tells of it.
  setReminderInWindow([](const ReminderNotification& reminder) {
    const DialogHost::Id id = showNoticeAlert(reminder.title, reminder.body);
    if (id == 0) {
      Logger::warning("reminder", "reminder {} not shown: no window yet", reminder.id);
      return;
    }
    g_debug("reminder shown in the window: dialog %u: %s", id, reminder.body.c_str());
  });

  MainController::Hooks& main = MainController::hooks();
  main.sendInstallStat = [] { LaunchService::to().sendInstallStat(); };
  main.sendStartStat = [] { LaunchService::to().sendStartStat(); };
  main.requestHolidays = [] { HolidayService::to().requestHolidays(); };
  main.onMainReady = [](void* context) { AppInit::onMainReady(context); };
  main.getCloudConfig = [] { LaunchService::to().getCloudConfig(); };
  main.openWs = [] { WsService::to().openWs(); };
  main.closeWs = [] { WsService::to().closeWs(); };
  main.updateUserInfo = [] { AuthService::to().updateUserInfo(); };

  // The month grid and the agenda list open the day editor in their cards.
  ZIDeviviraEditorEntry::setFactory([](const std::string& date) {
    auto* page = Gtk::make_managed<EditorPage2>(date);
    return ZIDeviviraEditorEntry::Editor{page, [page] { return page->saveThenClose(); }};
  });
  // The home menu's search entry opens the search dialog.
  HomePage::setSearchPage([] { return Gtk::make_managed<SearchPage>(); });
  EditorPage2::setEventEditorOpener([](DayEventEditorRequest request) {
    EditorEventParams params;
    params.uniqueId = std::move(request.uniqueId);
    params.date = std::move(request.date);
    params.text = std::move(request.text);
    params.needSync = request.needSync;
    params.onSaved = request.onDone;
    params.onDeleted = std::move(request.onDone);
    EditorEventOpener::open(request.kind, std::move(params),
                            request.bottomSheet ? EditorPresentation::bottomSheet : EditorPresentation::card);
  });
  EditorPage2::setHistoryOpener([](const std::string& uniqueId, std::function<void()> onRecover) {
    auto id = std::make_shared<DialogHost::Id>(0);
    auto* page = Gtk::make_managed<HistoryListPage>(uniqueId, std::move(onRecover),
                                                    [id](bool result) { DialogUtil::close(*id, result); });
    DialogCommonOptions options;
    options.width = 380 * scaleFactor;
    options.height = 580 * scaleFactor;
    options.backCloses = true;  // as its close cross; a click outside leaves it open
    *id = DialogUtil::showCommonDialog(Rgba::fromArgb(0x20000000), page, options);
  });
}

}  // namespace moravin
