/*
 * Keeps one CSS provider on the screen and refills it in place, so a theme switch never stacks a
 * second sheet. The constructor registers the provider, connects apply() to the theme's rebuild
 * signal and loads the first sheet. After followGtkSettings(), a changed GTK setting goes to the
 * theme service, whose rebuild signal then leads back to apply().
 */
#include "res/theme/gtk/theme_css_bridge.h"

#include <glibmm/ustring.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cctype>

#include "res/theme/theme_css.h"
#include "res/theme/theme_service.h"
#include "utils/logger.h"

namespace moravin {

ThemeCssBridge::ThemeCssBridge(ThemeService& theme, Glib::RefPtr<Gdk::Screen> screen)
    : theme_(theme), screen_(std::move(screen)), provider_(Gtk::CssProvider::create()) {
  if (screen_) Gtk::StyleContext::add_provider_for_screen(screen_, provider_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  connections_.push_back(theme_.signalRebuild().connect(sigc::mem_fun(*this, &ThemeCssBridge::apply)));
  apply();
}

ThemeCssBridge::~ThemeCssBridge() {
  // The settings handlers are plain lambdas holding `this`, which sigc::trackable does not cut, so
  // they are disconnected by hand.
  for (auto& c : connections_) c.disconnect();
  if (screen_) Gtk::StyleContext::remove_provider_for_screen(screen_, provider_);
}

void ThemeCssBridge::apply() {
  css_ = ThemeCss::build(theme_.state());
  try {
    provider_->load_from_data(css_);
    // Counts accepted sheets only, while css_ holds the last text built even if it was rejected.
    ++loadCount_;
  } catch (const Glib::Error& e) {
    Logger::error("theme", "theme style sheet rejected: {}", e.what().raw());
  }
}

bool ThemeCssBridge::gtkPrefersDark() {
  const Glib::RefPtr<Gtk::Settings> settings = Gtk::Settings::get_default();
  if (!settings) return false;
  if (settings->property_gtk_application_prefer_dark_theme().get_value()) return true;
  std::string name = settings->property_gtk_theme_name().get_value().raw();
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name.find("dark") != std::string::npos;
}

void ThemeCssBridge::followGtkSettings() {
  theme_.setFallbackDarkProvider(&ThemeCssBridge::gtkPrefersDark);
  const Glib::RefPtr<Gtk::Settings> settings = Gtk::Settings::get_default();
  if (!settings) return;
  auto changed = [this] { theme_.onPlatformBrightnessChanged(); };
  // Each call adds another pair of handlers, so call this once per bridge.
  connections_.push_back(settings->property_gtk_application_prefer_dark_theme().signal_changed().connect(changed));
  connections_.push_back(settings->property_gtk_theme_name().signal_changed().connect(changed));
}

}  // namespace moravin
