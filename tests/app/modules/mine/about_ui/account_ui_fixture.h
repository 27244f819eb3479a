// The account screens' page tests: the cloud fixture (fake cloud, account service, store,
// language) plus the theme's style sheet and assets and a window whose overlay hosts the
// dialogs and toasts. snap() saves the window under MORAVIN_SHOTS_DIR when that is set.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>

#include "app/components/picker/picker_widget_fixture.h"
#include "fakes/cloud_fixture.h"
#include "framework/ui/dialog_host.h"
#include "main/shell_style.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/theme_css_bridge.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_images.h"
#include "utils/toast_util.h"
#include "support/build_dirs.h"

namespace moravin::test {

class AccountUiTest : public CloudFixture {
 protected:
  static void SetUpTestSuite() {
    CloudFixture::SetUpTestSuite();
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    Gtk::Main::init_gtkmm_internals();
    ZQImages::setAssetRoot(moravin::test::sourceDir());
  }
  static void TearDownTestSuite() { ZQImages::setAssetRoot({}); }
  void SetUp() override {
    CloudFixture::SetUp();
    LanguageService::getInstance().start();
    LanguageService::getInstance().updateLanguage("en");
    ThemeService::getInstance().changeTheme(EThemeMode::light);
    if (!css_) css_ = std::make_unique<ThemeCssBridge>(ThemeService::getInstance());
    ShellStyle::install(1.0);  // the cards and alerts as the application draws them
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(1000, 800);
    window_->get_style_context()->add_class("moravin");  // the application's page colours
    overlay_ = Gtk::make_managed<Gtk::Overlay>();
    window_->add(*overlay_);
    host_ = std::make_unique<DialogHost>(*overlay_);
    DialogHost::setRoot(host_.get());
    ToastUtil::init(overlay_);
  }
  void TearDown() override {
    if (overlay_ != nullptr) clearPage();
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
    LanguageService::getInstance().updateLanguage("en");
    ThemeService::getInstance().changeTheme(EThemeMode::light);
    CloudFixture::TearDown();
  }
  // Shows `page` as the window's content.
  void showPage(Gtk::Widget& page) {
    overlay_->add(page);
    window_->show_all();
    ASSERT_TRUE(pumpUntil([&] { return page.get_allocated_height() > 100; }));
  }
  // Destroys the page shown (gtkmm would keep a removed one alive).
  void clearPage() {
    if (Gtk::Widget* child = overlay_->get_child()) gtk_widget_destroy(child->gobj());
    pumpPending();
  }
  // Interface language ("en", "zh_CN") and theme, as a user switches them.
  // Waits for the theme's delayed rebuild.
  static void look(const std::string& language, bool dark) {
    LanguageService::getInstance().updateLanguage(language);
    bool rebuilt = false;
    sigc::connection c = ThemeService::getInstance().signalRebuild().connect([&] { rebuilt = true; });
    ThemeService::getInstance().changeTheme(dark ? EThemeMode::dark : EThemeMode::light);
    ASSERT_TRUE(pumpUntil([&] { return rebuilt; }));
    c.disconnect();
    pumpPending();
  }
  void snap(const std::string& name) { shot(*window_, name); }

  static inline std::unique_ptr<ThemeCssBridge> css_;
  std::unique_ptr<Gtk::Window> window_;
  Gtk::Overlay* overlay_ = nullptr;
  std::unique_ptr<DialogHost> host_;
};

}  // namespace moravin::test
