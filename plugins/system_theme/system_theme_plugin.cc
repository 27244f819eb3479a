/*
 * Answers two theme queries from GTK's own state, read anew on each call: the accent colour as
 * "#RRGGBB" text and the dark preference as a boolean.
 */
#include "system_theme/system_theme_plugin.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "embedder/method_channel.h"

void system_theme_plugin_register_with_registrar(embedder::PluginRegistrar* registrar) {
  auto channel = embedder::MethodChannel::create(registrar->messenger(), kSystemThemeChannel);
  channel->setHandler([](embedder::MethodCall& call) {
    if (call.name() == "SystemTheme.accentColor") {
      // The theme's selection colour is the nearest thing GTK 3 has to an accent.
      GtkWidgetPath* path = gtk_widget_path_new();
      // A path holding just a window type lets the style context resolve theme colours without a
      // real widget.
      gtk_widget_path_append_type(path, GTK_TYPE_WINDOW);
      GtkStyleContext* ctx = gtk_style_context_new();
      gtk_style_context_set_path(ctx, path);
      // Fallback: the lookup leaves rgba untouched when the theme does not define the name. It
      // comes out as "#3685E3", since 0.21 * 255 + 0.5 = 54.05, cut to 54, or hex 36.
      GdkRGBA rgba{0.21, 0.52, 0.89, 1.0};
      gtk_style_context_lookup_color(ctx, "theme_selected_bg_color", &rgba);
      g_object_unref(ctx);
      gtk_widget_path_unref(path);
      char text[16];
      std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<int>(rgba.red * 255 + 0.5),
                    static_cast<int>(rgba.green * 255 + 0.5), static_cast<int>(rgba.blue * 255 + 0.5));
      call.respond(embedder::MethodResponse::success(std::string(text)));
    } else if (call.name() == "SystemTheme.prefersDark") {
      gboolean dark = FALSE;
      // Without default settings, dark stays FALSE and the answer is false.
      if (GtkSettings* s = gtk_settings_get_default()) {
        g_object_get(s, "gtk-application-prefer-dark-theme", &dark, nullptr);
      }
      call.respond(embedder::MethodResponse::success(dark != FALSE));
    } else {
      call.respond(embedder::MethodResponse::notImplemented());
    }
  });
}
