/*
 * Handles one call, initialize, which gives the toplevel window a visual with an alpha channel. It
 * reports success even when there is no window or no such visual, so the reply does not prove that
 * translucency works.
 */
#include "window_effects/window_effects_plugin.h"

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include "embedder/method_channel.h"

void window_effects_plugin_register_with_registrar(embedder::PluginRegistrar* registrar) {
  Gtk::Widget* view = registrar->view();
  auto channel = embedder::MethodChannel::create(registrar->messenger(), kWindowEffectsChannel);
  channel->setHandler([view](embedder::MethodCall& call) {
    if (call.name() == "initialize") {
      // Translucency needs an RGBA visual on the toplevel; that is all we prepare.
      if (view) {
        if (auto* window = dynamic_cast<Gtk::Window*>(view->get_toplevel())) {
          auto screen = window->get_screen();
          // GTK does not recreate existing windows for a new visual, so this has to run before the
          // toplevel is realized to take effect.
          if (screen && screen->get_rgba_visual()) gtk_widget_set_visual(GTK_WIDGET(window->gobj()), screen->get_rgba_visual()->gobj());
        }
      }
      call.respond(embedder::MethodResponse::success());
    } else {
      call.respond(embedder::MethodResponse::notImplemented());
    }
  });
}
