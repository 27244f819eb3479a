/*
 * Answers two queries about the monitors of the default display: the whole list, or just the main
 * one, each monitor described by the same map. Nothing is cached, so a monitor plugged in or
 * removed shows up in the next answer.
 */
#include "screen_info/screen_info_plugin.h"

#include <gdk/gdk.h>

#include "embedder/method_channel.h"

namespace {

embedder::Value describe(GdkMonitor* monitor) {
  // GDK gives both rectangles in application pixels, not device pixels: a 3840x2160 panel at scale
  // 2 has a 1920x1080 frame and scaleFactor 2.0.
  GdkRectangle geo{}, work{};
  gdk_monitor_get_geometry(monitor, &geo);
  gdk_monitor_get_workarea(monitor, &work);
  auto rect = [](const GdkRectangle& r) {
    return embedder::Value(embedder::Value::Map{{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}});
  };
  return embedder::Value::Map{{"frame", rect(geo)},
                              {"visibleFrame", rect(work)},
                              {"scaleFactor", static_cast<double>(gdk_monitor_get_scale_factor(monitor))}};
}

}  // namespace

void screen_info_plugin_register_with_registrar(embedder::PluginRegistrar* registrar) {
  auto channel = embedder::MethodChannel::create(registrar->messenger(), kScreenInfoChannel);
  channel->setHandler([](embedder::MethodCall& call) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) {
      call.respond(embedder::MethodResponse::error("no_display", "no display is open"));
      return;
    }
    if (call.name() == "getScreenList") {
      embedder::Value::List screens;
      for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        screens.push_back(describe(gdk_display_get_monitor(display, i)));
      }
      call.respond(embedder::MethodResponse::success(std::move(screens)));
    } else if (call.name() == "getMainScreen") {
      GdkMonitor* m = gdk_display_get_primary_monitor(display);
      // GDK may know no primary monitor, so the first one stands in. With no monitors at all, the
      // call still succeeds, with an empty Value.
      if (!m && gdk_display_get_n_monitors(display) > 0) m = gdk_display_get_monitor(display, 0);
      call.respond(embedder::MethodResponse::success(m ? describe(m) : embedder::Value()));
    } else {
      call.respond(embedder::MethodResponse::notImplemented());
    }
  });
}
