/*
 * Drops the success callback and moves the error callback into a one-shot idle handler that owns
 * it.
 */
#include "utils/firebase_util.h"

#include <glibmm/main.h>

namespace moravin {

void FireBaseUtil::currentUser(std::function<void(const std::string&)>,
                               std::function<void(const std::string&)> onError) {
  Glib::signal_idle().connect_once([onError = std::move(onError)] {
    if (onError) onError(kNoAppError);
  });
}

}  // namespace moravin
