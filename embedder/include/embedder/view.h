// The root container the application code fills. On its first main-loop turn it
// loads the application library and calls its entry point with the project's
// arguments and itself; plug-ins registered before that turn are available.
#pragma once

#include <gtkmm/eventbox.h>

#include <memory>
#include <string>

#include "embedder/method_channel.h"
#include "embedder/plugin_registry.h"
#include "embedder/project.h"

namespace embedder {

class View;

// The one symbol libapp.so exports. argv is NULL-terminated; the view outlives
// the call.
extern "C" typedef int (*AppEntryPoint)(int argc, char** argv, View* view);
inline constexpr const char* kAppEntryPointName = "moravin_app_main";

class View : public Gtk::EventBox, public PluginRegistry {
 public:
  explicit View(Project project);
  ~View() override;

  [[nodiscard]] std::unique_ptr<PluginRegistrar> registrarFor(const std::string& pluginName) override;
  [[nodiscard]] Messenger& messenger() { return messenger_; }
  [[nodiscard]] const Project& project() const { return project_; }
  // Names in registration order.
  [[nodiscard]] const std::vector<std::string>& registeredPlugins() const { return registered_; }

  // Loads the application library and runs its entry point now. Returns the entry
  // point's status, or -1 with a message on standard error when it cannot load.
  int runApplication();

 protected:
  // Tab from the view itself goes on into the application's widgets: a focusable container
  // would otherwise keep the keyboard to itself, and Tab would go nowhere.
  bool on_focus(Gtk::DirectionType direction) override;

 private:
  Project project_;
  Messenger messenger_;
  std::vector<std::string> registered_;
  void* appHandle_ = nullptr;
  bool started_ = false;
  guint startIdle_ = 0;
};

}  // namespace embedder
