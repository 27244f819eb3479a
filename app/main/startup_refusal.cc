#include "main/startup_refusal.h"

#include <glib-unix.h>
#include <glib.h>
#include <gtkmm/messagedialog.h>

#include <algorithm>
#include <csignal>
#include <vector>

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
  // A termination signal closes the message as its button does: a refusal that comes once
  // the main loop runs (the event box read beside the start) would otherwise sit in the
  // dialog's own loop, where the program's signal handling only quits the outer one.
  std::vector<guint> watches;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    watches.push_back(g_unix_signal_add(
        sig,
        [](gpointer data) -> gboolean {
          static_cast<Gtk::Dialog*>(data)->response(Gtk::RESPONSE_CLOSE);
          return G_SOURCE_CONTINUE;
        },
        &dialog));
  }
  dialog.run();
  for (guint watch : watches) g_source_remove(watch);
}

}  // namespace moravin
