// A fresh cancellable for one request that a later account change may have to cancel.
// giomm must be initialised for its wrappers to be freed with their C objects; the
// program has done so already, a unit test may not have. UI thread.
#pragma once

#include <giomm/cancellable.h>
#include <giomm/init.h>

namespace moravin {

[[nodiscard]] inline Glib::RefPtr<Gio::Cancellable> newRequestCancellable() {
  Gio::init();  // idempotent
  return Gio::Cancellable::create();
}

}  // namespace moravin
