// The two start-up hooks and the start routine's launch. Set once by run().
#pragma once

#include <functional>

namespace moravin {

class AppInit final {
 public:
  AppInit() = delete;
  using Hook = std::function<void()>;
  // The main page's context: opaque to this layer.
  using MainReadyHook = std::function<void(void* mainContext)>;

  // Stores the hooks, then calls `start` and returns without waiting for it.
  static void run(Hook onAgreed, MainReadyHook onMainReady, std::function<void()> start);

  // Called by the sign-in window when the user accepts the privacy agreement and by
  // the splash when it enters the main route. Does nothing in this system.
  static void onAgreed();
  // Called once per main controller when the notification socket first connects: runs
  // the update check with the main page's context.
  static void onMainReady(void* mainContext);

 private:
  static inline Hook onAgreed_;
  static inline MainReadyHook onMainReady_;
};

}  // namespace moravin
