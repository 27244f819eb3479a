// The first route's decision: load the account (waiting for the secret storage's answer)
// and the calendar data, then go to the
// main window ("/") for a signed-in user or when records made without an account
// exist, else to the sign-in window ("/login"). UI thread; no GTK here.
#pragma once

#include <functional>
#include <string>

namespace moravin {

class SplashFlow final {
 public:
  SplashFlow() = delete;

  // Services that take part; empty hooks count as "nothing there".
  struct Hooks {
    // Loads the stored account and group; calls `loaded` once their cookies were
    // looked up (the secret storage answers on a later main-loop turn).
    std::function<void(std::function<void()> loaded)> loadAccount;
    std::function<bool()> hasCookie;
    std::function<void()> updateUserInfo;
    // Loads the data services and starts the engine; calls `loaded` when the records
    // are in memory (the decision below needs them).
    std::function<void(std::function<void()> loaded)> initCalendarService;
    std::function<bool()> isUnauthItemsExist;
    std::function<bool()> isUnauthEventsExist;
  };
  static Hooks& hooks();

  // Runs the steps and calls `go` once with "/" or "/login".
  static void run(std::function<void(const std::string& route)> go);
};

}  // namespace moravin
