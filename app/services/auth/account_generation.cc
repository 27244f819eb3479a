#include "services/auth/account_generation.h"

namespace moravin {

AccountGeneration::AccountGeneration() : cancellable_(Gio::Cancellable::create()) {}

void AccountGeneration::advance() {
  // Replace before cancelling: a handler of the cancellation that starts new work
  // already gets the new generation's cancellable.
  const Glib::RefPtr<Gio::Cancellable> old = cancellable_;
  ++value_;
  cancellable_ = Gio::Cancellable::create();
  old->cancel();
  advanced_.emit(value_);
}

}  // namespace moravin
