/*
 * Tells whether an address may be opened, and opens it through the desktop. Both calls go through
 * the same scheme check, so launch refuses whatever canLaunch denies, even if the caller never
 * asked first.
 */
#include "url_launcher/url_launcher_plugin.h"

#include <gtk/gtk.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include "embedder/method_channel.h"

namespace {

// Only web addresses leave the program; anything else (file:, custom schemes)
// could start arbitrary handlers.
bool isWebAddress(const std::string& url) {
  // Null when the text has no scheme, so "example.org/page" is refused.
  g_autofree char* scheme = g_uri_parse_scheme(url.c_str());
  if (!scheme) return false;
  std::string s = scheme;
  for (auto& c : s) c = static_cast<char>(g_ascii_tolower(c));
  return s == "http" || s == "https";
}

}  // namespace

void url_launcher_plugin_register_with_registrar(embedder::PluginRegistrar* registrar) {
  Gtk::Widget* view = registrar->view();
  auto channel = embedder::MethodChannel::create(registrar->messenger(), kUrlLauncherChannel);
  channel->setHandler([view](embedder::MethodCall& call) {
    if (call.name() == "canLaunch") {
      call.respond(embedder::MethodResponse::success(isWebAddress(call.args()["url"].asString())));
      return;
    }
    if (call.name() != "launch") {
      call.respond(embedder::MethodResponse::notImplemented());
      return;
    }
    const std::string url = call.args()["url"].asString();
    if (!isWebAddress(url)) {
      call.respond(embedder::MethodResponse::error("argument_error", "only http and https addresses open"));
      return;
    }
    // May stay null: GTK accepts a launch without a parent window.
    GtkWindow* parent = nullptr;
    if (view) {
      if (auto* w = dynamic_cast<Gtk::Window*>(view->get_toplevel())) parent = w->gobj();
    }
    g_autoptr(GError) error = nullptr;
    // Success means the desktop took the request, not that the page loaded. On failure GTK fills
    // error, which g_autoptr frees when the handler returns.
    gboolean ok = gtk_show_uri_on_window(parent, url.c_str(), GDK_CURRENT_TIME, &error);
    if (!ok) {
      call.respond(embedder::MethodResponse::error("launch_failed", error ? error->message : "unknown"));
      return;
    }
    call.respond(embedder::MethodResponse::success(true));
  });
}
