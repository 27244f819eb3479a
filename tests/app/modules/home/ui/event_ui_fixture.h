// Shared set-up of the editor and tab page tests: the data-service fixture in a pinned
// zone and day, the event service and a recording sync service registered, the theme's
// style sheet and assets, English and the light theme, and a window with a dialog host.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>

#include "app/components/picker/picker_widget_fixture.h"
#include "app/services/calendar/data_services_fixture.h"
#include "fakes/fake_sync_service.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/theme_css_bridge.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_images.h"
#include "support/main_loop.h"
#include "support/scoped_time_zone.h"
#include "utils/toast_util.h"
#include "support/build_dirs.h"

namespace moravin::test {

class EventUiTest : public DataServicesTest {
 protected:
  static void SetUpTestSuite() {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    Gtk::Main::init_gtkmm_internals();
  }
  void SetUp() override {
    DataServicesTest::SetUp();
    setNow(2024, 3, 20, 10, 0);
    ZQImages::setAssetRoot(moravin::test::sourceDir());
    std::string error;
    ASSERT_TRUE(SharedPref::initAt(home_.documentsDir(), error)) << error;
    LanguageService::getInstance().start();
    LanguageService::getInstance().updateLanguage("en");
    ThemeService::getInstance().changeTheme(EThemeMode::light);
    settleTheme();
    if (!css_) css_ = std::make_unique<ThemeCssBridge>(ThemeService::getInstance());
    service_ = events_.get();
    Registry::instance().put<CalendarEventService>(std::move(events_));
    reminders_.eventExists = [this](const std::string& id) { return service_->getEventByUniqueId(id) != nullptr; };
    sync_ = &FakeSyncService::install();
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(1280, 800);
    overlay_ = Gtk::make_managed<Gtk::Overlay>();
    window_->add(*overlay_);
    host_ = std::make_unique<DialogHost>(*overlay_);
    DialogHost::setRoot(host_.get());
    ToastUtil::init(overlay_);
  }
  void TearDown() override {
    if (host_) {
      while (host_->closeTop()) {
      }
    }
    pumpPending();
    ToastUtil::init(nullptr);
    DialogHost::setRoot(nullptr);
    window_.reset();
    host_.reset();
    pumpPending();
    Registry::instance().remove<SyncService>(true);
    Registry::instance().remove<CalendarEventService>(true);
    LanguageService::getInstance().updateLanguage("en");
    ThemeService::getInstance().changeTheme(EThemeMode::light);
    settleTheme();
    DataServicesTest::TearDown();
  }
  // A theme switch rebuilds the screens a moment later: let it land here, not in the
  // middle of a test that follows.
  static void settleTheme() {
    ASSERT_TRUE(test::pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
  }
  void snap(const std::string& name) { shot(*window_, name); }

  ScopedTimeZone zone_{"Asia/Shanghai"};
  TempHome home_;
  static inline std::unique_ptr<ThemeCssBridge> css_;
  CalendarEventService* service_ = nullptr;
  FakeSyncService* sync_ = nullptr;
  std::unique_ptr<Gtk::Window> window_;
  Gtk::Overlay* overlay_ = nullptr;
  std::unique_ptr<DialogHost> host_;
};

}  // namespace moravin::test
