#include "framework/ui/navigator.h"

#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>

#include <algorithm>

#include "framework/ui/paint_log.h"

namespace moravin {

namespace {
std::map<std::string, Navigator*>& navigators() {
  static std::map<std::string, Navigator*> all;
  return all;
}
constexpr unsigned kTransitionMs = 250;

// "navigator <id>: <route> settled" (debug level) once the frame after a route change came
// to rest is on the screen: its page then lies where it will take clicks and has been
// painted. End-to-end runs wait for it instead of guessing how long a slide takes. Nothing
// while the stack is not on screen: it is told when the stack is shown.
void logSettled(Gtk::Widget& stack, const std::string& id, const std::string& route) {
  PaintLog::afterPaint(stack, [id, route] { g_debug("navigator %s: %s settled", id.c_str(), route.c_str()); });
}
}  // namespace

Navigator::Navigator(std::string id, std::vector<RouteDef> routes) : id_(std::move(id)) {
  for (auto& r : routes) defs_.emplace(r.name, std::move(r));
  set_hhomogeneous(false);
  set_vhomogeneous(false);
  navigators()[id_] = this;
  property_transition_running().signal_changed().connect([this] {
    if (!get_transition_running() && !entries_.empty()) logSettled(*this, id_, entries_.back().name);
  });
  // A route changed while the stack was not on screen (a tab not shown) is on the screen
  // when the stack is shown, and told then; a route shown again with its tab is told again.
  signal_map().connect([this] {
    if (!get_transition_running() && !entries_.empty()) logSettled(*this, id_, entries_.back().name);
  });
}

Navigator::~Navigator() {
  auto it = navigators().find(id_);
  if (it != navigators().end() && it->second == this) navigators().erase(it);
  for (auto rit = entries_.rbegin(); rit != entries_.rend(); ++rit) leave(*rit);
  // Discarded pages are still children: they go with the stack.
}

Navigator* Navigator::of(Gtk::Widget& widget) {
  for (Gtk::Widget* w = widget.get_parent(); w != nullptr; w = w->get_parent()) {
    if (auto* navigator = dynamic_cast<Navigator*>(w)) return navigator;
  }
  return nullptr;
}

Navigator* Navigator::byId(const std::string& id) {
  auto it = navigators().find(id);
  return it == navigators().end() ? nullptr : it->second;
}

std::pair<std::string, Navigator::Parameters> Navigator::splitRoute(const std::string& route) {
  const std::size_t mark = route.find('?');
  if (mark == std::string::npos) return {route, {}};
  Parameters parameters;
  const std::string query = route.substr(mark + 1);
  std::size_t begin = 0;
  while (begin <= query.size()) {
    std::size_t end = query.find('&', begin);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(begin, end - begin);
    if (!pair.empty()) {
      const std::size_t eq = pair.find('=');
      const std::string key = pair.substr(0, eq);
      const std::string value = eq == std::string::npos ? std::string() : pair.substr(eq + 1);
      g_autofree char* k = g_uri_unescape_string(key.c_str(), nullptr);
      g_autofree char* v = g_uri_unescape_string(value.c_str(), nullptr);
      // A malformed escape keeps the text as written.
      parameters[k ? k : key] = v ? v : value;
    }
    begin = end + 1;
  }
  return {route.substr(0, mark), std::move(parameters)};
}

const Navigator::Parameters& Navigator::parameters() const {
  static const Parameters kNone;
  if (entering_ != nullptr) return *entering_;
  return entries_.empty() ? kNone : entries_.back().parameters;
}

Navigator::Entry Navigator::makeEntry(const RouteDef& def, Parameters parameters) {
  Entry e;
  e.name = def.name;
  e.parameters = std::move(parameters);
  entering_ = &e.parameters;
  e.child = def.name + "#" + std::to_string(++serial_);
  e.scope = std::make_unique<RouteScope>();
  if (def.binding) def.binding(*e.scope);
  e.widget = def.page ? def.page() : nullptr;
  entering_ = nullptr;
  if (!e.widget) e.widget = Gtk::make_managed<Gtk::Box>();
  e.widget->show();
  add(*e.widget, e.child);
  return e;
}

void Navigator::show(const Entry& entry, RouteTransition transition, bool backwards) {
  switch (transition) {
    case RouteTransition::none:
      set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
      break;
    case RouteTransition::fade:
      set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
      break;
    case RouteTransition::slide:
      // The new page slides in from the right edge; going back it leaves that way.
      set_transition_type(backwards ? Gtk::STACK_TRANSITION_TYPE_OVER_RIGHT : Gtk::STACK_TRANSITION_TYPE_OVER_LEFT);
      break;
  }
  set_transition_duration(kTransitionMs);
  // A slide that starts here, or one cut short by this change, logs its end itself.
  const bool wasRunning = get_transition_running();
  set_visible_child(entry.child);
  if (!wasRunning && !get_transition_running()) logSettled(*this, id_, entry.name);
  g_debug("navigator %s: route %s", id_.c_str(), entry.name.c_str());
  routeChanged_.emit(entry.name);
}

void Navigator::leave(Entry& entry) {
  if (entry.scope) entry.scope->leave();
}

void Navigator::discard(Entry& entry) {
  if (entry.widget == nullptr) return;
  // The page stays a (hidden) child until the next high-priority idle, so a handler of
  // its own that started the navigation can return first; then it is destroyed, which
  // also takes it out of the stack and ends its listeners, subscriptions and timers.
  discarded_.dispose(entry.widget, false);
  entry.widget = nullptr;
}

const RouteDef* Navigator::knownRoute(const std::string& name) const {
  const auto it = defs_.find(name);
  if (it == defs_.end()) {
    g_warning("navigator %s: unknown route %s", id_.c_str(), name.c_str());
    return nullptr;
  }
  return &it->second;
}

bool Navigator::push(const std::string& route) {
  auto [name, parameters] = splitRoute(route);
  const RouteDef* def = knownRoute(name);
  if (def == nullptr) return false;
  entries_.push_back(makeEntry(*def, std::move(parameters)));
  show(entries_.back(), def->transition, false);
  return true;
}

bool Navigator::replace(const std::string& route) {
  auto [name, parameters] = splitRoute(route);
  const RouteDef* def = knownRoute(name);
  if (def == nullptr) return false;
  std::vector<Entry> old;
  if (!entries_.empty()) {
    old.push_back(std::move(entries_.back()));
    entries_.pop_back();
    leave(old.back());
  }
  entries_.push_back(makeEntry(*def, std::move(parameters)));
  show(entries_.back(), def->transition, false);
  for (auto& e : old) discard(e);
  return true;
}

bool Navigator::offAll(const std::string& route) {
  auto [name, parameters] = splitRoute(route);
  const RouteDef* def = knownRoute(name);
  if (def == nullptr) return false;
  std::vector<Entry> old = std::move(entries_);
  entries_.clear();
  for (auto rit = old.rbegin(); rit != old.rend(); ++rit) leave(*rit);
  entries_.push_back(makeEntry(*def, std::move(parameters)));
  show(entries_.back(), def->transition, false);
  for (auto rit = old.rbegin(); rit != old.rend(); ++rit) discard(*rit);
  return true;
}

bool Navigator::back() {
  if (entries_.size() < 2) return false;
  Entry top = std::move(entries_.back());
  entries_.pop_back();
  auto def = defs_.find(top.name);
  leave(top);
  show(entries_.back(), def == defs_.end() ? RouteTransition::none : def->second.transition, true);
  discard(top);
  return true;
}

std::string Navigator::current() const { return entries_.empty() ? std::string() : entries_.back().name; }

std::vector<std::string> Navigator::stackNames() const {
  std::vector<std::string> names;
  for (const auto& e : entries_) names.push_back(e.name);
  return names;
}

}  // namespace moravin
