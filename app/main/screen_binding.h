// Wires the hooks of the screens' controllers (the splash decision, the main page) to
// the services. Above both, so the services know no screen. Run once at start-up, after
// the services are registered. UI thread.
#pragma once

namespace moravin {

class ScreenBinding final {
 public:
  ScreenBinding() = delete;
  static void dependencies();
};

}  // namespace moravin
