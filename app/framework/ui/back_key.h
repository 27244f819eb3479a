// The desktop's back key (Escape, or the keyboard's Back key) for the whole window: the
// topmost dialog layer takes it first (DialogHost::handleBack); with no dialog open, the
// newest interceptor a page registered takes it (a page's edit mode leaves that mode).
// UI thread.
#pragma once

#include <functional>

#include "framework/subscription.h"

namespace Gtk {
class Window;
}

namespace moravin {

class BackKey final {
 public:
  BackKey() = delete;
  // Returns true when it used the key.
  using Interceptor = std::function<bool()>;

  // Registers an interceptor for as long as the subscription lives; newer ones are asked
  // first.
  [[nodiscard]] static Subscription intercept(Interceptor interceptor);
  // Offers the back key: the root dialog host, then the interceptors. True when taken.
  static bool dispatch();
  // Hooks the window's key presses: Escape and Back go to dispatch() before the focused
  // widget sees them. Also logs each focus move (debug level).
  static void install(Gtk::Window& window);
};

}  // namespace moravin
