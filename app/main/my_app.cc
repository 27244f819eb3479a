#include "main/my_app.h"

#include <glibmm/main.h>
#include <glib.h>

#include <memory>
#include <string>
#include <sigc++/adaptors/track_obj.h>

#include "framework/registry.h"
#include "framework/ui/paint_log.h"
#include "components/common/refresh_util.h"
#include "init/constants.h"
#include "res/language/language_service.h"
#include "main/close_question.h"
#include "main/open_editors.h"
#include "main/shell_style.h"
#include "modules/main/controllers/main_controller.h"
#include "modules/main/pages/main_page.h"
#include "modules/main/pages/splash_page.h"
#include "modules/mine/pages/wechat_notify_opener.h"
#include "res/theme/gtk/theme_css_bridge.h"
#include "res/theme/theme_css.h"
#include "res/theme/theme_service.h"
#include "routes/app_pages.h"
#include "utils/toast_util.h"

namespace moravin {

namespace {
MyApp* gInstance = nullptr;
}

MyApp::MyApp() : frame_(Gtk::ORIENTATION_VERTICAL) {
  gInstance = this;
  // The pages below ask the root through these hooks (they do not know the root).
  MainPage::setCloseConfirmer(&MyApp::confirmClose);
  OpenEditors::installSignOutSaver();
  SplashPage::setFrameRelease(&MyApp::releaseSplash);
  EditorDialogs::install(&WechatNotifyOpener::editorDialogs());
  // The theme's sheet first (it defines the named colours), then the shell's.
  // Text follows the desktop scale like every size.
  ThemeCss::setTextScale(scaleFactor);
  ThemeService& theme = ThemeService::getInstance();
  themeCss_ = std::make_unique<ThemeCssBridge>(theme);
  themeCss_->followGtkSettings();
  themeCss_->apply();
  ShellStyle::install(scaleFactor);
  // A theme switch rebuilds what was drawn with resolved colours (tinted pictures) and
  // redraws everything, so views that resolve their colours while drawing take them again.
  theme.signalRebuild().connect(sigc::track_obj(
      [this] {
        if (auto* c = Registry::instance().find<MainController>()) c->update();
        queue_draw();
      },
      *this));
  get_style_context()->add_class("app-root");
  get_style_context()->add_class("moravin-page");
  // Without a compositor we draw a 1 px frame in "divider"; with one, the window
  // frame of the window control stands in for it.
  frame_.get_style_context()->add_class(compositingEnabled ? "window-frame-virtual" : "window-frame");
  navigator_ = Gtk::make_managed<Navigator>("root", AppPages::routes());
  navigator_->set_hexpand(true);
  navigator_->set_vexpand(true);
  frame_.pack_start(RefreshUtil::init(*navigator_), true, true);
  add(frame_);
  frame_.show_all();
  // Held until the splash has decided where to go.
  frame_.set_opacity(0);
  dialogs_ = std::make_unique<DialogHost>(*this);
  DialogHost::setRoot(dialogs_.get());
  ToastUtil::init(this);
  WindowManager::instance().addListener(this);
  navigator_->push(AppPages::kInitial);
  // Test hook of the end-to-end runs: once the main page shows, open a route that no
  // screen opens by itself.
  if (const char* route = g_getenv("MORAVIN_TEST_ROUTE")) {
    auto once = std::make_shared<sigc::connection>();
    *once = navigator_->signalRouteChanged().connect([this, once, target = std::string(route)](const std::string& now) {
      if (now != "/") return;
      once->disconnect();
      Glib::signal_idle().connect_once([this, target] { navigator_->push(target); });
    });
  }
  // The layout constants once the root has its first frame (the main page repeats it).
  Glib::signal_idle().connect_once([] { Constants::initializeConstants(); });
  logDrawnFrames();
}

void MyApp::logDrawnFrames() {
  // "window drawn <w> <h>" (debug level) once the released content has gone out to the
  // display at a size it was not drawn at before: the first real frame, and the first one
  // after each resize. End-to-end runs take their screenshots after it, not after a
  // guessed pause. Nothing is connected while debug messages are off.
  if (PaintLog::off()) return;
  frame_.signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>&) {
        const int width = get_allocated_width();
        const int height = get_allocated_height();
        if (frame_.get_opacity() < 1 || (width == drawnWidth_ && height == drawnHeight_)) return false;
        drawnWidth_ = width;
        drawnHeight_ = height;
        PaintLog::afterPaint(frame_, [width, height] { g_debug("window drawn %d %d", width, height); });
        return false;
      },
      true);
}

void MyApp::onWindowEvent(const std::string& eventName) {
  if (eventName == "close") confirmClose();
}

void MyApp::confirmClose() {
  if (gInstance) CloseQuestion::ask([] { WindowManager::instance().destroy(); });
}

MyApp::~MyApp() {
  WindowManager::instance().removeListener(this);
  ToastUtil::init(nullptr);
  if (gInstance == this) gInstance = nullptr;
}

MyApp* MyApp::instance() { return gInstance; }

void MyApp::releaseSplash() {
  if (gInstance) gInstance->frame_.set_opacity(1);
}

}  // namespace moravin
