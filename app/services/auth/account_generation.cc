#include "services/auth/account_generation.h"

#include <giomm/init.h>

namespace moravin {
namespace {

Glib::RefPtr<Gio::Cancellable> freshCancellable() {
  Gio::init();  // giomm wrappers need it; repeated calls do nothing
  return Gio::Cancellable::create();
}

}  // namespace

AccountGeneration::AccountGeneration() : cancellable_(freshCancellable()) {}

void AccountGeneration::advance() {
  // Replace before cancelling: a handler of the cancellation that starts new work
  // already gets the new generation's cancellable.
  const Glib::RefPtr<Gio::Cancellable> old = cancellable_;
  ++value_;
  cancellable_ = freshCancellable();
  old->cancel();
  advanced_.emit(value_);
}

}  // namespace moravin
