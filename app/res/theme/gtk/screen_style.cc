/*
 * Parses the sheet into a provider of its own and registers it on the default screen only after
 * parsing succeeded.
 */
#include "res/theme/gtk/screen_style.h"

#include <gtkmm.h>

#include <string>

#include "utils/logger.h"

namespace moravin {

bool installScreenStyle(std::string_view css, const char* area) {
  auto screen = Gdk::Screen::get_default();
  if (!screen) return false;
  auto provider = Gtk::CssProvider::create();
  try {
    provider->load_from_data(std::string(css));
  } catch (const Glib::Error& e) {
    Logger::warning(area, "style sheet not loaded: {}", e.what().raw());
    return false;
  }
  // The screen keeps its own reference, so the sheet stays after the local pointer goes.
  Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  return true;
}

}  // namespace moravin
