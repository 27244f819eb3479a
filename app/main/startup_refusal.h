// The plain message window a refused start shows before the process ends, so that a user
// who started the program from the desktop's menu learns why nothing opened: the file
// that could not be opened and why. UI thread; GTK must be initialised.
#pragma once

#include <string>

namespace moravin {

class StartupRefusal final {
 public:
  struct Reason {
    std::string file;    // what could not be opened
    std::string cause;   // the error as the store reported it
    bool inUse = false;  // another program holds the data (said in plain words instead)
  };

  StartupRefusal() = delete;

  // The window's main line and its details, in the interface language.
  [[nodiscard]] static std::string title();
  [[nodiscard]] static std::string details(const Reason& reason);
  // Shows the window and returns once the user closed it.
  static void show(const Reason& reason);
};

}  // namespace moravin
