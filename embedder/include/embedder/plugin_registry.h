// Plug-in registration: the launcher asks the registry for one registrar per
// plug-in name and hands it to the plug-in's registration function.
#pragma once

#include <memory>
#include <string>

namespace Gtk { class Widget; }

namespace embedder {

class Messenger;

class PluginRegistrar {
 public:
  PluginRegistrar(std::string name, Messenger& messenger, Gtk::Widget* view)
      : name_(std::move(name)), messenger_(messenger), view_(view) {}
  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] Messenger& messenger() const { return messenger_; }
  // The view the plug-in serves (its toplevel is the program's window).
  [[nodiscard]] Gtk::Widget* view() const { return view_; }

 private:
  std::string name_;
  Messenger& messenger_;
  Gtk::Widget* view_;
};

class PluginRegistry {
 public:
  virtual ~PluginRegistry() = default;
  [[nodiscard]] virtual std::unique_ptr<PluginRegistrar> registrarFor(const std::string& pluginName) = 0;
};

}  // namespace embedder
