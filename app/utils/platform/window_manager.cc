/*
 * Drives the program's window through one plug-in channel and passes window events to listeners
 * from a second one. Commands go through call(), yes-or-no queries through callBool() and the work
 * area through PlatformCall; each first tries to hook the event channel, so events flow from the
 * first use that finds a host. The single instance holds the listener list that dispatch() walks
 * for an event.
 */
#include "utils/platform/window_manager.h"

#include <algorithm>
#include <cstdint>

#include "embedder/method_channel.h"
#include "utils/platform/app_host.h"
#include "utils/platform/platform_call.h"

namespace moravin {

namespace {
constexpr const char* kWindowManagerChannel = "moravin/window_manager";
constexpr const char* kEvents = "moravin/window_manager/events";
}  // namespace

WindowManager& WindowManager::instance() {
  static WindowManager wm;
  return wm;
}

void WindowManager::hookEvents() {
  if (hooked_) return;
  embedder::Messenger* m = AppHost::messenger();
  // Without a messenger hooked_ stays false, so a later call tries again once a host is set.
  if (!m) return;
  hooked_ = true;
  // Static, so the channel outlives this call; the handler reaches the manager through instance()
  // and captures nothing.
  static std::shared_ptr<embedder::MethodChannel> events;
  events = embedder::MethodChannel::create(*m, kEvents);
  events->setHandler([](embedder::MethodCall& call) {
    if (call.name() == "onEvent") WindowManager::instance().dispatch(call.args()["eventName"].asString());
    call.respond(embedder::MethodResponse::success());
  });
}

void WindowManager::call(const std::string& method, embedder::Value::Map args) {
  hookEvents();
  if (embedder::Messenger* m = AppHost::messenger()) {
    m->sendNow(kWindowManagerChannel, method, std::move(args), [](const embedder::MethodResponse&) {});
  }
}

bool WindowManager::callBool(const std::string& method) {
  hookEvents();
  bool answer = false;
  if (embedder::Messenger* m = AppHost::messenger()) {
    // Writes to a local by reference, so the reply has to come before sendNow returns; with no
    // host the initial false stands.
    m->sendNow(kWindowManagerChannel, method, {}, [&](const embedder::MethodResponse& r) { answer = r.result().asBool(false); });
  }
  return answer;
}

void WindowManager::ensureInitialized() { call("ensureInitialized"); }

// Leaves full screen, maximised and minimised states before size and position are sent, so that
// these apply to a normal window. `then` runs inside this call, after the last command, and also
// when there is no host.
void WindowManager::waitUntilReadyToShow(const WindowOptions* options, std::function<void()> then) {
  hookEvents();
  if (AppHost::messenger()) {
    if (options) call("setTitleBarStyle", {{"titleBarStyle", options->titleBarHidden ? "hidden" : "normal"}});
    call("unfullscreen");
    call("unmaximize");
    call("restore");
    if (options) {
      if (options->width > 0 && options->height > 0) setSize(options->width, options->height);
      if (options->position) setPosition(options->position->x, options->position->y);
      // Sent after setPosition, so when both are given the centring request comes last.
      if (options->center) call("center");
      if (options->backgroundColor) setBackgroundColor(*options->backgroundColor);
      setSkipTaskbar(options->skipTaskbar);
    }
  }
  if (then) then();
}

void WindowManager::show() { call("show"); }
void WindowManager::hide() { call("hide"); }
void WindowManager::focus() { call("focus"); }
void WindowManager::minimize() { call("minimize"); }
void WindowManager::maximize() { call("maximize"); }
void WindowManager::unmaximize() { call("unmaximize"); }
void WindowManager::restore() { call("restore"); }
bool WindowManager::isMaximized() { return callBool("isMaximized"); }
bool WindowManager::isMinimized() { return callBool("isMinimized"); }
void WindowManager::setSize(double width, double height) { call("setSize", {{"width", width}, {"height", height}}); }
void WindowManager::setMinimumSize(double width, double height) {
  call("setMinimumSize", {{"width", width}, {"height", height}});
}
void WindowManager::setMaximumSize(double width, double height) {
  call("setMaximumSize", {{"width", width}, {"height", height}});
}
void WindowManager::setPosition(double x, double y) { call("setPosition", {{"x", x}, {"y", y}}); }

std::optional<ScreenRect> WindowManager::workArea() {
  hookEvents();
  const std::optional<embedder::Value> answer = PlatformCall::invoke(kWindowManagerChannel, "getWorkArea");
  if (!answer || answer->isNull()) return std::nullopt;
  const embedder::Value& a = *answer;
  // All four fields must be integers before one is converted, so a partial rectangle gives none.
  for (const char* key : {"x", "y", "width", "height"}) {
    if (a[key].type() != embedder::Value::Type::integer) {
      PlatformCall::logUnexpected(kWindowManagerChannel, "getWorkArea", "not a rectangle");
      return std::nullopt;
    }
  }
  ScreenRect r{static_cast<int>(a["x"].asInt()), static_cast<int>(a["y"].asInt()),
               static_cast<int>(a["width"].asInt()), static_cast<int>(a["height"].asInt())};
  if (r.width <= 0 || r.height <= 0) return std::nullopt;
  return r;
}

void WindowManager::setBackgroundColor(Color color) {
  // Widened to 64 bits because an opaque colour such as 0xFF000000 is 4278190080, too large for a
  // signed 32-bit integer.
  call("setBackgroundColor", {{"backgroundColor", static_cast<std::int64_t>(color.value())}});
}
void WindowManager::setSkipTaskbar(bool skip) { call("setSkipTaskbar", {{"isSkipTaskbar", skip}}); }
void WindowManager::setPreventClose(bool prevent) { call("setPreventClose", {{"isPreventClose", prevent}}); }
bool WindowManager::isPreventClose() { return callBool("isPreventClose"); }
void WindowManager::close() { call("close"); }
void WindowManager::destroy() { call("destroy"); }
void WindowManager::startDragging() { call("startDragging"); }

void WindowManager::addListener(WindowListener* listener) {
  hookEvents();
  // A listener added twice is stored once and so gets each event once. The list does not own it:
  // it must be removed before its object is destroyed.
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void WindowManager::removeListener(WindowListener* listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void WindowManager::dispatch(const std::string& eventName) {
  auto copy = listeners_;  // a listener may remove itself
  for (WindowListener* l : copy) {
    // Looked up again in the live list because an earlier listener in this round may have removed,
    // and even destroyed, this one. A listener added during the round is not in the copy and waits
    // for the next event.
    if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) l->onWindowEvent(eventName);
  }
}

}  // namespace moravin
