// Where the application code is hosted: the view it fills and the messenger that
// reaches the native plug-ins. Set once by the entry point. UI thread.
#pragma once

namespace embedder {
class View;
class Messenger;
}  // namespace embedder
namespace Gtk {
class Window;
}

namespace moravin {

class AppHost final {
 public:
  AppHost() = delete;
  static void set(embedder::View* view);
  [[nodiscard]] static embedder::View* view();
  // nullptr before the entry point ran (tests that run without a view).
  [[nodiscard]] static embedder::Messenger* messenger();
  // The program's toplevel window, or nullptr.
  [[nodiscard]] static Gtk::Window* window();
};

}  // namespace moravin
