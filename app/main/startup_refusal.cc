#include "main/startup_refusal.h"

#include <glib.h>
#include <gtkmm/messagedialog.h>

#include <algorithm>

#include "res/language/language_service.h"

namespace moravin {

std::string StartupRefusal::title() { return LanguageService::tr("startupRefusedTitle"); }

std::string StartupRefusal::details(const Reason& reason) {
  std::string text = LanguageService::tr("startupRefusedFile", reason.file);
  text += "\n\n";
  text += reason.inUse ? LanguageService::tr("startupDataInUse")
                       : LanguageService::tr("startupRefusedCause", reason.cause);
  text += "\n\n";
  text += LanguageService::tr("startupRefusedExit");
  return text;
}

void StartupRefusal::show(const Reason& reason) {
  const std::string text = details(reason);
  Gtk::MessageDialog dialog(title(), /*use_markup=*/false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_CLOSE, /*modal=*/true);
  dialog.set_title("Moravin");
  dialog.set_secondary_text(text, /*use_markup=*/false);
  dialog.set_position(Gtk::WIN_POS_CENTER);
  dialog.set_keep_above(true);
  // For scripts that check what the window said (debug level only), on one line.
  std::string oneLine = text;
  std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
  g_debug("start-up refusal shown: %s %s", title().c_str(), oneLine.c_str());
  dialog.run();
}

}  // namespace moravin
