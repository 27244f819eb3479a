#include "embedder/view.h"

#include <dlfcn.h>
#include <glib.h>

#include <cstdio>

namespace embedder {

View::View(Project project) : project_(std::move(project)) {
  set_can_focus(true);
  // The application starts on the first main-loop turn, after the launcher has
  // registered every plug-in.
  startIdle_ = g_idle_add(
      [](gpointer self) -> gboolean {
        auto* view = static_cast<View*>(self);
        view->startIdle_ = 0;
        view->runApplication();
        return G_SOURCE_REMOVE;
      },
      this);
}

bool View::on_focus(Gtk::DirectionType direction) {
  Gtk::Widget* child = get_child();
  return child != nullptr && child->child_focus(direction);
}

View::~View() {
  if (startIdle_) g_source_remove(startIdle_);
  // libapp.so stays loaded: objects it created may still be torn down after us.
}

std::unique_ptr<PluginRegistrar> View::registrarFor(const std::string& pluginName) {
  registered_.push_back(pluginName);
  return std::make_unique<PluginRegistrar>(pluginName, messenger_, this);
}

int View::runApplication() {
  if (started_) return 0;
  started_ = true;
  // RTLD_LOCAL|RTLD_NOW: an unresolved symbol fails here with a message, not later.
  appHandle_ = dlopen(project_.appLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!appHandle_) {
    std::fprintf(stderr, "moravin: cannot load %s: %s\n", project_.appLibraryPath().c_str(), dlerror());
    return -1;
  }
  auto entry = reinterpret_cast<AppEntryPoint>(dlsym(appHandle_, kAppEntryPointName));
  if (!entry) {
    std::fprintf(stderr, "moravin: %s has no entry point %s\n", project_.appLibraryPath().c_str(),
                 kAppEntryPointName);
    return -1;
  }
  std::vector<char*> argv;
  std::vector<std::string> args = project_.entrypointArguments();
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return entry(static_cast<int>(args.size()), argv.data(), this);
}

}  // namespace embedder
