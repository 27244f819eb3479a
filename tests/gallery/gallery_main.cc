// component_gallery --page <name> [--theme light|dark] [--lang en|zh_CN|zh_TW|ko] [--list]
// Runs under a temporary HOME set by the calling script. Set up as the application's
// start-up does: the key-value store, theme and language services, the theme and shell
// style sheets, the dialog host with the toast layer above it, and the back key.
#include <glibmm/main.h>
#include <gtkmm/main.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include <cstring>
#include <string>

#include "framework/ui/back_key.h"
#include "framework/ui/dialog_host.h"
#include "gallery.h"
#include "init/constants.h"
#include "main/shell_style.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/theme_css_bridge.h"
#include "res/theme/theme_css.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_images.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/toast_util.h"
#include "support/build_dirs.h"

int main(int argc, char** argv) {
  std::string page, theme = "light", lang = "en";
  for (int i = 1; i < argc; ++i) {
    auto next = [&](std::string& out) {
      if (i + 1 < argc) out = argv[++i];
    };
    if (!std::strcmp(argv[i], "--page")) next(page);
    if (!std::strcmp(argv[i], "--theme")) next(theme);
    if (!std::strcmp(argv[i], "--lang")) next(lang);
    if (!std::strcmp(argv[i], "--list")) {
      for (const auto& [name, builder] : gallery::pages()) gallery::log(name);
      return 0;
    }
  }
  auto found = gallery::pages().find(page);
  if (found == gallery::pages().end()) {
    std::fprintf(stderr, "unknown page '%s' (--list shows them)\n", page.c_str());
    return 2;
  }
  Gtk::Main kit(argc, argv);
  std::string error;
  if (!moravin::SharedPref::init(error)) {
    std::fprintf(stderr, "no store: %s\n", error.c_str());
    return 1;
  }
  moravin::ZQImages::setAssetRoot(std::string(moravin::test::binaryDir()) + "/bin/data");
  moravin::SharedPref::setCurrentThemeMode(theme);
  moravin::LanguageService::getInstance().start();
  moravin::LanguageService::getInstance().updateLanguage(lang);

  Gtk::Window window;
  window.set_title("Moravin gallery");
  window.set_default_size(900, 700);
  moravin::ThemeCss::setTextScale(moravin::scaleFactor);
  moravin::ThemeCssBridge css(moravin::ThemeService::getInstance());
  css.apply();
  moravin::ShellStyle::install(moravin::scaleFactor);
  window.get_style_context()->add_class("moravin");
  Gtk::Overlay root;
  root.get_style_context()->add_class("app-root");
  root.get_style_context()->add_class("moravin-page");
  window.add(root);
  moravin::DialogHost dialogs(root);
  moravin::DialogHost::setRoot(&dialogs);
  moravin::ToastUtil::init(&root);
  moravin::BackKey::install(window);
  Gtk::Widget* content = found->second();
  root.add(*content);
  window.signal_hide().connect([] { Gtk::Main::quit(); });
  // One line per focus move (after the widget's own focus-in handler ran), so a script
  // walking by Tab sends the next key only once the last one has been answered.
  window.signal_set_focus().connect(
      [](Gtk::Widget* focus) { gallery::logf("focus {}", focus ? G_OBJECT_TYPE_NAME(focus->gobj()) : "none"); },
      true);
  // "drawn <width> <height>" once a frame at a new window size has gone out to the display
  // (on the loop turn after it was painted): scripts take their first screenshot after it.
  int drawnWidth = 0, drawnHeight = 0;
  window.signal_draw().connect(
      [&](const Cairo::RefPtr<Cairo::Context>&) {
        const int width = window.get_width(), height = window.get_height();
        if (width == drawnWidth && height == drawnHeight) return false;
        drawnWidth = width;
        drawnHeight = height;
        Glib::signal_idle().connect_once([width, height] { gallery::logf("drawn {} {}", width, height); });
        return false;
      },
      true);
  window.show_all();
  gallery::logf("gallery page {} theme {} lang {}", page, theme, lang);
  Gtk::Main::run();
  moravin::ToastUtil::init(nullptr);
  moravin::DialogHost::setRoot(nullptr);
  return 0;
}
