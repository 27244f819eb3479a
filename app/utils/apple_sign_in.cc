/*
 * Answers a credential request with an error queued on the GLib main loop, so onError never runs
 * inside the call.
 */
#include "utils/apple_sign_in.h"

#include <glibmm/main.h>

namespace moravin {

void AppleSignIn::getAppleIDCredential(std::function<void(const AppleCredential&)>,
                                       std::function<void(const std::string&)> onError) {
  Glib::signal_idle().connect_once([onError = std::move(onError)] {
    if (onError) onError(kNotAvailable);
  });
}

}  // namespace moravin
