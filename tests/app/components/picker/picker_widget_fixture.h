// A window with a dialog host for the picker widget tests, and small helpers to find
// widgets and send keys. UI tests share one X server when ctest runs them in parallel,
// so the window may not hold the input focus: tests ask which widget is the window's
// focus (is_focus), and keys go straight to the window.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/container.h>
#include <gtkmm/main.h>
#include <gtkmm/overlay.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/window.h>

#include <string>

#include <memory>
#include <vector>

#include "framework/ui/dialog_host.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/theme_css_bridge.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_images.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/temp_home.h"
#include "support/find_named.h"
#include "support/keys.h"
#include "support/main_loop.h"
#include "utils/toast_util.h"
#include "support/build_dirs.h"

namespace moravin::test {

class PickerWidgetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    Gtk::Main::init_gtkmm_internals();
    ZQImages::setAssetRoot(moravin::test::sourceDir());  // the palettes' pictures
  }
  static void TearDownTestSuite() { ZQImages::setAssetRoot({}); }
  void SetUp() override {
    // The theme's named colours and text styles, as the application loads them.
    std::string error;
    ASSERT_TRUE(SharedPref::initAt(home_.documentsDir(), error)) << error;
    LanguageService::getInstance().start();
    if (!css_) css_ = std::make_unique<ThemeCssBridge>(ThemeService::getInstance());
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(1000, 800);
    overlay_ = Gtk::make_managed<Gtk::Overlay>();
    window_->add(*overlay_);
    content_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    overlay_->add(*content_);
    host_ = std::make_unique<DialogHost>(*overlay_);
    DialogHost::setRoot(host_.get());
    ToastUtil::init(overlay_);
  }
  void TearDown() override {
    if (host_) {
      while (host_->closeTop()) {
      }
    }
    ToastUtil::init(nullptr);
    DialogHost::setRoot(nullptr);
    window_.reset();
    host_.reset();
    pumpPending();
  }
  void show() {
    window_->show_all();
    ASSERT_TRUE(pumpUntil([&] { return content_->get_allocated_height() > 100; }));
  }
  TempHome home_;
  static inline std::unique_ptr<ThemeCssBridge> css_;
  std::unique_ptr<Gtk::Window> window_;
  Gtk::Overlay* overlay_ = nullptr;
  Gtk::Box* content_ = nullptr;
  std::unique_ptr<DialogHost> host_;
};

// The first widget of type T in the dialog host's top layer, or null.
template <class T>
T* topOf(DialogHost& host) {
  auto all = findAll<T>(host.topLayer());
  return all.empty() ? nullptr : all.front();
}

// Saves the window as <dir>/<name>.png when MORAVIN_SHOTS_DIR is set (for looking at the
// widgets while working on them; nothing is compared).
inline void shot(Gtk::Window& window, const std::string& name) {
  const char* dir = g_getenv("MORAVIN_SHOTS_DIR");
  if (!dir || !window.get_window()) return;
  pumpFor(std::chrono::milliseconds{300});  // let fades and animations finish
  window.get_window()->process_updates(true);
  auto pixbuf = Gdk::Pixbuf::create(window.get_window(), 0, 0, window.get_allocated_width(),
                                    window.get_allocated_height());
  if (pixbuf) pixbuf->save(std::string(dir) + "/" + name + ".png", "png");
}

}  // namespace moravin::test
