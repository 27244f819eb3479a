#include "window_manager/window_manager_plugin.h"

#include <gtkmm/widget.h>
#include <gdkmm/seat.h>
#include <gdkmm/device.h>
#include <gtkmm/window.h>
#include <gtkmm/application.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "embedder/method_channel.h"

namespace {

using embedder::MethodResponse;
using embedder::Value;

// Largest width or height of an X window (16-bit protocol fields, signed coordinates).
constexpr double kMaxWindowDimension = 32767;

// Wraps the program's toplevel window. Window events go to the application on
// "<channel>/events" as "onEvent" calls with {"eventName": ...}: "close", "focus",
// "blur", "maximize", "unmaximize", "minimize", "restore" and "move".
class WindowManager {
 public:
  WindowManager(embedder::Messenger& messenger, Gtk::Widget* view) : messenger_(messenger), view_(view) {}
  ~WindowManager() {
    for (auto& c : connections_) c.disconnect();
  }

  Gtk::Window* window() {
    if (!view_) return nullptr;
    auto* w = dynamic_cast<Gtk::Window*>(view_->get_toplevel());
    if (w && !hooked_) hook(*w);
    return w;
  }

  void handle(embedder::MethodCall& call) {
    Gtk::Window* w = window();
    const std::string& m = call.name();
    const Value& a = call.args();
    if (!w) {
      call.respond(MethodResponse::error("no_window", "the window is not available"));
      return;
    }
    if (m == "ensureInitialized") {
      call.respond(MethodResponse::success());
    } else if (m == "show") {
      w->show();
      w->present();
      call.respond(MethodResponse::success());
    } else if (m == "hide") {
      w->hide();
      call.respond(MethodResponse::success());
    } else if (m == "focus") {
      w->present();
      call.respond(MethodResponse::success());
    } else if (m == "minimize") {
      w->iconify();
      call.respond(MethodResponse::success());
    } else if (m == "maximize") {
      w->maximize();
      call.respond(MethodResponse::success());
    } else if (m == "unmaximize") {
      w->unmaximize();
      call.respond(MethodResponse::success());
    } else if (m == "unfullscreen") {
      w->unfullscreen();
      call.respond(MethodResponse::success());
    } else if (m == "restore") {
      // Out of a minimised state. A window not shown yet stays so: the start-up restores
      // before it has set the window's size and place, and shows it after.
      if (w->get_visible()) {
        w->deiconify();
        w->present();
      }
      call.respond(MethodResponse::success());
    } else if (m == "isMaximized") {
      call.respond(MethodResponse::success(w->is_maximized()));
    } else if (m == "isMinimized") {
      bool iconified = false;
      if (auto gw = w->get_window()) iconified = (gw->get_state() & Gdk::WINDOW_STATE_ICONIFIED) != 0;
      call.respond(MethodResponse::success(iconified));
    } else if (m == "isFocused") {
      call.respond(MethodResponse::success(w->is_active()));
    } else if (m == "isVisible") {
      call.respond(MethodResponse::success(w->get_visible()));
    } else if (m == "getSize") {
      int width = 0, height = 0;
      w->get_size(width, height);
      call.respond(MethodResponse::success(Value::Map{{"width", width}, {"height", height}}));
    } else if (m == "setSize") {
      int width = 0, height = 0;
      if (!readSize(a, width, height)) {
        call.respond(MethodResponse::error("bad_arguments", "width and height must be numbers up to 32767"));
        return;
      }
      if (width > 0 && height > 0) {
        w->set_default_size(width, height);
        w->resize(width, height);
      }
      call.respond(MethodResponse::success());
    } else if (m == "setMinimumSize") {
      int width = 0, height = 0;
      if (!readSize(a, width, height)) {
        call.respond(MethodResponse::error("bad_arguments", "width and height must be numbers up to 32767"));
        return;
      }
      w->set_size_request(width > 0 ? width : -1, height > 0 ? height : -1);
      call.respond(MethodResponse::success());
    } else if (m == "getWorkArea") {
      // The work area (without panels and docks) of the monitor the window is on, in the
      // toolkit's logical pixels; null when the display has no monitor.
      GdkMonitor* monitor = monitorOf(*w);
      if (monitor == nullptr) {
        call.respond(MethodResponse::success(Value()));
        return;
      }
      GdkRectangle work{};
      gdk_monitor_get_workarea(monitor, &work);
      call.respond(MethodResponse::success(
          Value::Map{{"x", work.x}, {"y", work.y}, {"width", work.width}, {"height", work.height}}));
    } else if (m == "setPosition") {
      int x = 0, y = 0;
      if (!readPosition(a, x, y)) {
        call.respond(MethodResponse::error("bad_arguments", "x and y must be numbers within +-32767"));
        return;
      }
      w->move(x, y);
      call.respond(MethodResponse::success());
    } else if (m == "setMaximumSize") {
      // Zero or less: no limit. The toolkit keeps a window within it whatever its content
      // asks for later; the desktop's maximise still fills the monitor.
      int width = 0, height = 0;
      if (!readSize(a, width, height)) {
        call.respond(MethodResponse::error("bad_arguments", "width and height must be numbers up to 32767"));
        return;
      }
      GdkGeometry geometry{};
      geometry.max_width = width > 0 ? width : G_MAXSHORT;
      geometry.max_height = height > 0 ? height : G_MAXSHORT;
      w->set_geometry_hints(*w, geometry, Gdk::HINT_MAX_SIZE);
      call.respond(MethodResponse::success());
    } else if (m == "center") {
      w->set_position(Gtk::WIN_POS_CENTER_ALWAYS);
      w->set_position(Gtk::WIN_POS_NONE);
      call.respond(MethodResponse::success());
    } else if (m == "setTitleBarStyle") {
      // "hidden": no system title bar; the application draws its own caption.
      const std::string style = a["titleBarStyle"].asString();
      if (style != "hidden" && style != "normal") {
        call.respond(MethodResponse::error("bad_arguments", "titleBarStyle must be \"hidden\" or \"normal\""));
        return;
      }
      w->set_decorated(style != "hidden");
      call.respond(MethodResponse::success());
    } else if (m == "setTitle") {
      if (!a["title"].isString()) {
        call.respond(MethodResponse::error("bad_arguments", "title must be text"));
        return;
      }
      w->set_title(a["title"].asString());
      call.respond(MethodResponse::success());
    } else if (m == "setBackgroundColor") {
      // {"backgroundColor": ARGB as one integer, alpha in the top byte}.
      const Value& color = a["backgroundColor"];
      if (color.type() != Value::Type::integer || color.asInt() < 0 || color.asInt() > 0xFFFFFFFFLL) {
        call.respond(MethodResponse::error("bad_arguments", "backgroundColor must be an ARGB integer"));
        return;
      }
      setBackgroundColor(*w, static_cast<std::uint32_t>(color.asInt()));
      call.respond(MethodResponse::success());
    } else if (m == "setSkipTaskbar") {
      const Value& skip = a["isSkipTaskbar"];
      if (skip.type() != Value::Type::boolean) {
        call.respond(MethodResponse::error("bad_arguments", "isSkipTaskbar must be a boolean"));
        return;
      }
      w->set_skip_taskbar_hint(skip.asBool());
      call.respond(MethodResponse::success());
    } else if (m == "setPreventClose") {
      // A malformed flag must not quietly turn the close interception off.
      const Value& prevent = a["isPreventClose"];
      if (prevent.type() != Value::Type::boolean) {
        call.respond(MethodResponse::error("bad_arguments", "isPreventClose must be a boolean"));
        return;
      }
      preventClose_ = prevent.asBool();
      call.respond(MethodResponse::success());
    } else if (m == "isPreventClose") {
      call.respond(MethodResponse::success(preventClose_));
    } else if (m == "close") {
      // Goes through the same interception as the window's own close request.
      GdkEvent* ev = gdk_event_new(GDK_DELETE);
      ev->any.window = w->get_window() ? GDK_WINDOW(g_object_ref(w->get_window()->gobj())) : nullptr;
      ev->any.send_event = TRUE;
      gtk_main_do_event(ev);
      gdk_event_free(ev);
      call.respond(MethodResponse::success());
    } else if (m == "destroy") {
      preventClose_ = false;
      w->hide();
      if (auto app = w->get_application()) app->remove_window(*w);
      call.respond(MethodResponse::success());
    } else if (m == "startDragging") {
      startDragging(*w);
      call.respond(MethodResponse::success());
    } else {
      call.respond(MethodResponse::notImplemented());
    }
  }

 private:
  // Reads {"width", "height"} in logical pixels. Each must be a finite number no larger
  // than an X window can be; zero or less stands for "none". Anything else is refused
  // rather than cast (a NaN or a huge real has no int value).
  static bool readSize(const Value& args, int& width, int& height) {
    auto read = [](const Value& v, int& out) {
      if (v.type() != Value::Type::integer && v.type() != Value::Type::real) return false;
      const double d = v.asDouble();
      if (!std::isfinite(d) || d > kMaxWindowDimension) return false;
      out = d > 0 ? static_cast<int>(d) : 0;
      return true;
    };
    return read(args["width"], width) && read(args["height"], height);
  }

  // Reads {"x", "y"}: the window's top-left corner on the screen, logical pixels.
  static bool readPosition(const Value& args, int& x, int& y) {
    auto read = [](const Value& v, int& out) {
      if (v.type() != Value::Type::integer && v.type() != Value::Type::real) return false;
      const double d = v.asDouble();
      if (!std::isfinite(d) || std::abs(d) > kMaxWindowDimension) return false;
      out = static_cast<int>(d);
      return true;
    };
    return read(args["x"], x) && read(args["y"], y);
  }

  // The monitor showing (most of) the window; before the window has a place, the primary
  // monitor, else the first.
  static GdkMonitor* monitorOf(Gtk::Window& w) {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || gdk_display_get_n_monitors(display) == 0) return nullptr;
    if (auto gw = w.get_window()) {
      if (GdkMonitor* m = gdk_display_get_monitor_at_window(display, gw->gobj())) return m;
    }
    if (GdkMonitor* m = gdk_display_get_primary_monitor(display)) return m;
    return gdk_display_get_monitor(display, 0);
  }

  void emit(const char* name) {
    messenger_.send(std::string(kWindowManagerChannel) + "/events", "onEvent", Value::Map{{"eventName", name}},
                    [](const MethodResponse&) {});
  }

  void hook(Gtk::Window& w) {
    hooked_ = true;
    connections_.push_back(w.signal_delete_event().connect([this](GdkEventAny*) {
      emit("close");
      return preventClose_;  // true keeps the window open; the application decides
    }));
    connections_.push_back(w.signal_focus_in_event().connect([this](GdkEventFocus*) {
      emit("focus");
      return false;
    }));
    connections_.push_back(w.signal_focus_out_event().connect([this](GdkEventFocus*) {
      emit("blur");
      return false;
    }));
    // Listeners of "move" read the size again (a note column count follows the width), so
    // every change of position or size is one "move"; a configure event that changes
    // neither sends nothing.
    connections_.push_back(w.signal_configure_event().connect(
        [this](GdkEventConfigure* e) {
          const GdkRectangle frame{e->x, e->y, e->width, e->height};
          if (!haveFrame_ || !gdk_rectangle_equal(&frame, &lastFrame_)) {
            haveFrame_ = true;
            lastFrame_ = frame;
            emit("move");
          }
          return false;
        },
        false));
    connections_.push_back(w.signal_window_state_event().connect([this](GdkEventWindowState* e) {
      if (e->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) {
        emit((e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) ? "maximize" : "unmaximize");
      }
      if (e->changed_mask & GDK_WINDOW_STATE_ICONIFIED) {
        emit((e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) ? "minimize" : "restore");
      }
      return false;
    }));
  }

  // One provider on the window itself, reloaded on every change. It ranks above the
  // toolkit theme, so the colour shows before the application has styled anything, and
  // below the application's own sheet, which follows later theme switches.
  void setBackgroundColor(Gtk::Window& w, std::uint32_t argb) {
    if (!background_) {
      background_ = Gtk::CssProvider::create();
      w.get_style_context()->add_provider(background_, GTK_STYLE_PROVIDER_PRIORITY_SETTINGS);
    }
    // g_ascii_formatd: the alpha is written with a point whatever the locale.
    char alpha[G_ASCII_DTOSTR_BUF_SIZE];
    g_ascii_formatd(alpha, sizeof alpha, "%.4f", ((argb >> 24) & 0xFFu) / 255.0);
    char css[128];
    std::snprintf(css, sizeof css, "window { background-color: rgba(%u, %u, %u, %s); }", (argb >> 16) & 0xFFu,
                  (argb >> 8) & 0xFFu, argb & 0xFFu, alpha);
    try {
      background_->load_from_data(css);
    } catch (const Glib::Error& e) {
      g_warning("window background not applied: %s", e.what().c_str());
    }
  }

  static void startDragging(Gtk::Window& w) {
    GdkEvent* current = gtk_get_current_event();
    int button = 1;
    gint root_x = 0, root_y = 0;
    guint32 time = GDK_CURRENT_TIME;
    if (current && (current->type == GDK_BUTTON_PRESS || current->type == GDK_MOTION_NOTIFY)) {
      gdouble x = 0, y = 0;
      gdk_event_get_root_coords(current, &x, &y);
      root_x = static_cast<int>(x);
      root_y = static_cast<int>(y);
      guint b = 0;
      if (gdk_event_get_button(current, &b)) button = static_cast<int>(b);
      time = gdk_event_get_time(current);
    } else if (auto gw = w.get_window()) {
      auto seat = gw->get_display()->get_default_seat();
      if (seat && seat->get_pointer()) seat->get_pointer()->get_position(root_x, root_y);
    }
    if (current) gdk_event_free(current);
    w.begin_move_drag(button, root_x, root_y, time);
  }

  embedder::Messenger& messenger_;
  Gtk::Widget* view_;
  bool hooked_ = false;
  bool preventClose_ = false;
  bool haveFrame_ = false;
  GdkRectangle lastFrame_{};
  Glib::RefPtr<Gtk::CssProvider> background_;
  std::vector<sigc::connection> connections_;
};

}  // namespace

void window_manager_plugin_register_with_registrar(embedder::PluginRegistrar* registrar) {
  auto manager = std::make_shared<WindowManager>(registrar->messenger(), registrar->view());
  auto channel = embedder::MethodChannel::create(registrar->messenger(), kWindowManagerChannel);
  channel->setHandler([manager](embedder::MethodCall& call) { manager->handle(call); });
  // Hook close interception as soon as the toplevel exists.
  manager->window();
}
