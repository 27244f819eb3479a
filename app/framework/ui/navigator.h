// Named-route navigation on a Gtk::Stack: push, replace, replace-all and back, with
// the transitions none, fade and slide. A route's binding registers its controllers
// when the route is entered; they are removed when the route leaves the stack.
// A page taken off the stack is destroyed after its route scope has left (on the next
// high-priority idle, so a handler of the page that navigated can return first); the
// scopes of the routes being replaced leave before the fresh route is entered, so a
// route re-entered while it is on the stack gets fresh controllers that stay.
// Several navigators may exist (the settings dialog nests one), each found by id.
// Owned by the widget tree (the stack is a managed child of its parent). UI thread.
#pragma once

#include <gtkmm/stack.h>
#include <sigc++/signal.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/widget_disposer.h"

namespace moravin {

enum class RouteTransition { none, fade, slide };

// What a binding registers for the route; everything is undone when the route leaves.
class RouteScope {
 public:
  void onLeave(std::function<void()> undo) { undo_.push_back(std::move(undo)); }
  void leave() {
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) (*it)();
    undo_.clear();
  }

 private:
  std::vector<std::function<void()>> undo_;
};

struct RouteDef {
  std::string name;
  // Builds a new page each time the route is entered; the navigator manages it.
  std::function<Gtk::Widget*()> page;
  // Registers the page's controllers (may be empty).
  std::function<void(RouteScope&)> binding;
  RouteTransition transition = RouteTransition::slide;
};

class Navigator final : public Gtk::Stack {
 public:
  Navigator(std::string id, std::vector<RouteDef> routes);
  ~Navigator() override;

  // The navigator registered under `id`, or nullptr.
  [[nodiscard]] static Navigator* byId(const std::string& id);
  // The application's root navigator ("root").
  [[nodiscard]] static Navigator* root() { return byId("root"); }
  // The navigator that holds `widget` (the nearest one above it), or nullptr.
  [[nodiscard]] static Navigator* of(Gtk::Widget& widget);

  using Parameters = std::map<std::string, std::string>;

  // Each returns false (and logs) for an unknown route name. A name may carry query
  // parameters ("/reminder?payload=event-1"), which the route's binding and page read
  // through parameters().
  bool push(const std::string& name);
  bool replace(const std::string& name);
  bool offAll(const std::string& name);
  // Pops the top route; false when only one is left.
  bool back();

  [[nodiscard]] std::string current() const;
  // The query parameters of the route being entered (while its binding and page are
  // built), else of the current route; percent-escapes decoded.
  [[nodiscard]] const Parameters& parameters() const;
  // "name?a=1&b=x%20y" split into the name and its decoded parameters.
  [[nodiscard]] static std::pair<std::string, Parameters> splitRoute(const std::string& route);
  [[nodiscard]] std::vector<std::string> stackNames() const;
  [[nodiscard]] bool hasRoute(const std::string& name) const { return defs_.count(name) != 0; }

  // Emitted after the visible route changed, with its name.
  [[nodiscard]] sigc::signal<void(const std::string&)>& signalRouteChanged() { return routeChanged_; }

 private:
  struct Entry {
    std::string name;
    Parameters parameters;
    std::string child;  // stack child name (unique per entry)
    std::unique_ptr<RouteScope> scope;
    Gtk::Widget* widget = nullptr;
  };

  // The definition of a route; nullptr, with a warning, for a name never registered.
  [[nodiscard]] const RouteDef* knownRoute(const std::string& name) const;
  Entry makeEntry(const RouteDef& def, Parameters parameters);
  void show(const Entry& entry, RouteTransition transition, bool backwards);
  static void leave(Entry& entry);
  // Queues the destruction of the entry's page.
  void discard(Entry& entry);

  std::string id_;
  std::map<std::string, RouteDef> defs_;
  std::vector<Entry> entries_;
  unsigned serial_ = 0;
  const Parameters* entering_ = nullptr;
  WidgetDisposer discarded_{*this};  // pages taken off the stack, destroyed at the next idle
  sigc::signal<void(const std::string&)> routeChanged_;
};

}  // namespace moravin
