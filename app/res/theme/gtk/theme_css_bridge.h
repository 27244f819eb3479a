// Carries the theme into GTK: one application-priority CSS provider on the screen, loaded
// from ThemeCss for the current theme and reloaded whenever the theme asks for a rebuild
// (250 ms after a switch). Can also make the theme follow the GTK settings
// (gtk-application-prefer-dark-theme, the theme name) where the desktop portal says
// nothing. UI thread.
#pragma once

#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include <string>
#include <vector>

namespace moravin {

class ThemeService;

class ThemeCssBridge final : public sigc::trackable {
 public:
  explicit ThemeCssBridge(ThemeService& theme, Glib::RefPtr<Gdk::Screen> screen = Gdk::Screen::get_default());
  ThemeCssBridge(const ThemeCssBridge&) = delete;
  ThemeCssBridge& operator=(const ThemeCssBridge&) = delete;
  ~ThemeCssBridge();

  // Loads the style sheet of the theme as it is now.
  void apply();
  [[nodiscard]] const std::string& css() const { return css_; }
  [[nodiscard]] int loadCount() const { return loadCount_; }

  // Uses the GTK settings as the theme's fallback desktop preference and tells the theme
  // when they change.
  void followGtkSettings();
  // Whether the GTK settings ask for a dark theme.
  [[nodiscard]] static bool gtkPrefersDark();

 private:
  ThemeService& theme_;
  Glib::RefPtr<Gdk::Screen> screen_;
  Glib::RefPtr<Gtk::CssProvider> provider_;
  std::string css_;
  int loadCount_ = 0;
  std::vector<sigc::connection> connections_;
};

}  // namespace moravin
