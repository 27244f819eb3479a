// The application's one exported entry point, called by the view with the
// launcher's arguments (the application reads none of them). It runs the start-up
// sequence and then fills the view with the root of the interface.
#include <gtkmm/window.h>

#include <cstdio>

#include "components/dialog/upgrade_dialog.h"
#include "embedder/view.h"
#include "framework/registry.h"
#include "framework/ui/back_key.h"
#include "framework/ui/focus_frames.h"
#include "init/app_init.h"
#include "main/app_shortcuts.h"
#include "main/default_app.h"
#include "main/my_app.h"
#include "main/screen_binding.h"
#include "framework/event.h"
#include "modules/countdown/pages/countdown_page.h"
#include "modules/home/pages/home_page.h"
#include "modules/home/views/cloud_sync_button.h"
#include "modules/main/pages/main_page.h"
#include "modules/home/pages/editor_event_page.h"
#include "modules/note/pages/note_page.h"
#include "modules/mine/pages/setting_page.h"
#include "modules/mine/views/wechat_notify_bar.h"
#include "modules/notify/pages/notify_page.h"
#include "net/http/service_reach.h"
#include "res/language/language_service.h"
#include "services/initial_binding.h"
#include "services/launch/auto_upgrade_service.h"
#include "services/sync/sync_event.h"
#include "services/sync/sync_service.h"
#include "services/ws/ws_event.h"
#include "services/ws/ws_service.h"
#include "utils/platform/app_host.h"

namespace {

void traceArguments(int argc, char** argv, embedder::View* view) {
  // Lets the launcher's hand-over be checked from outside.
  std::printf("moravin_app_main argc=%d", argc);
  for (int i = 0; i < argc; ++i) std::printf(" [%s]", argv[i]);
  std::printf("\n");
  for (const auto& name : view->registeredPlugins()) std::printf("plugin %s\n", name.c_str());
  std::fflush(stdout);
}

// The settings dialog's pages and the WeChat reminder dialog they open.
void wireSettingsDialogs() {
  moravin::MainPage::setSettingsOpener([](const std::string& initialRoute) -> Gtk::Widget* {
    return Gtk::make_managed<moravin::SettingPage>(initialRoute);
  });
  // The settings pages open the same WeChat reminder dialog as the editors.
  moravin::WechatNotifyBar::setOpener([] {
    if (auto* dialogs = moravin::EditorDialogs::get()) dialogs->showWechatNotifyPage();
  });
}

// The home window's cloud-sync button asks the sync coordinator for syncs and follows
// its start and end messages and the notification socket's connection.
// The main window's tabs: home, notes, reminders, countdowns.
void registerTabs() {
  moravin::MainPage::setTabFactory([](int index) -> Gtk::Widget* {
    switch (index) {
      case 0: return Gtk::make_managed<moravin::HomePage>();
      case 1: return Gtk::make_managed<moravin::NotePage>();
      case 2: return Gtk::make_managed<moravin::NotifyPage>();
      case 3: return Gtk::make_managed<moravin::CountdownPage>();
      default: return nullptr;
    }
  });
}

void wireSyncButton() {
  auto& hooks = moravin::CloudSyncButton::hooks();
  hooks.needSync = [](int kinds, bool showTip) {
    if (auto* sync = moravin::SyncService::maybe()) sync->needSync(moravin::syncTypeOf(kinds), showTip);
  };
  hooks.wsConnected = [] {
    const auto* ws = moravin::WsService::maybe();
    return ws != nullptr && ws->connectStatus() == moravin::WsConnectStatus::connected;
  };
  hooks.listen = [](moravin::CloudSyncState& state) {
    auto syncMessages = std::make_shared<moravin::Subscription>(
        moravin::Event::to().on<moravin::SyncEvent>([&state](const moravin::SyncEvent& event) {
          if (event.state == moravin::SyncEventState::syncStart) {
            state.onSyncStart();
            return;
          }
          const moravin::SyncResult result = event.result.value_or(moravin::SyncResult{});
          moravin::CloudSyncState::Result shown;
          shown.showTip = result.showTip;
          if (result.lastDownloadCount) shown.lastDownloadCount = static_cast<int>(*result.lastDownloadCount);
          if (result.lastUploadCount) shown.lastUploadCount = static_cast<int>(*result.lastUploadCount);
          shown.success = result.error == moravin::ESyncError::success;
          // A failed run ends from its failing request's callback, which comes after
          // ServiceReach heard what that request found.
          shown.refused = !shown.success && moravin::ServiceReach::state() == moravin::ServiceReach::State::refused;
          shown.outdated = result.error == moravin::ESyncError::serviceOutdated;
          state.onSyncComplete(shown);
        }));
    auto socketMessages = std::make_shared<moravin::Subscription>(
        moravin::Event::to().on<moravin::WsEvent>([&state](const moravin::WsEvent& event) {
          if (event.state == moravin::WsEventState::connect && event.data.is_boolean()) {
            state.onWsConnect(event.data.get<bool>());
          }
        }));
    return moravin::Subscription([syncMessages, socketMessages] {
      syncMessages->cancel();
      socketMessages->cancel();
    });
  };
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int moravin_app_main(int argc, char** argv,
                                                                      embedder::View* view) {
  if (g_getenv("MORAVIN_TRACE_ARGS")) traceArguments(argc, argv, view);
  moravin::AppHost::set(view);
  // The update checker is the one service that exists before the root.
  moravin::AutoUpgradeService::Options upgrade;
  upgrade.presenter = [](const moravin::UpgradeInfo& info, void* context) {
    moravin::UpgradeDialog::show(info, moravin::AutoUpgradeService::to(), context);
  };
  moravin::Registry::instance().put(std::make_unique<moravin::AutoUpgradeService>(std::move(upgrade)),
                                    /*permanent=*/true);
  moravin::AppInit::run([] {}, [](void* context) { moravin::AutoUpgradeService::to().checkUpgrade(context); }, [view] {
    moravin::DefaultApp::initApp([view] {
      moravin::LanguageService::getInstance().start();
      moravin::InitialBinding::dependencies();
      moravin::ScreenBinding::dependencies();
      registerTabs();
      wireSyncButton();
      wireSettingsDialogs();
      auto* root = Gtk::make_managed<moravin::MyApp>();
      root->show();
      view->add(*root);
      // The theme paints the window's own background.
      if (Gtk::Widget* top = view->get_toplevel()) top->get_style_context()->add_class("moravin");
      // Escape and the Back key reach the dialogs and the pages' edit modes.
      if (auto* window = dynamic_cast<Gtk::Window*>(view->get_toplevel())) {
        moravin::BackKey::install(*window);
        moravin::AppShortcuts::install(*window, &moravin::MyApp::confirmClose);
        // A click leaves no focus frame; the keyboard brings it back.
        moravin::FocusFrames::install(*window);
      }
    });
  });
  return 0;
}
