#include "framework/lifetime.h"

#include <giomm/init.h>

#include <algorithm>

namespace moravin {

Lifetime::Lifetime() : alive_(std::make_shared<int>(0)) {}

Lifetime::~Lifetime() { clear(); }

sigc::connection Lifetime::timeout(unsigned ms, std::function<void()> fn) {
  auto c = Glib::signal_timeout().connect(
      [fn = std::move(fn)] {
        fn();
        return false;
      },
      ms);
  add(c);
  return c;
}

sigc::connection Lifetime::interval(unsigned ms, std::function<bool()> fn) {
  auto c = Glib::signal_timeout().connect([fn = std::move(fn)] { return fn(); }, ms);
  add(c);
  return c;
}

sigc::connection Lifetime::idle(std::function<void()> fn) {
  auto c = Glib::signal_idle().connect(
      [fn = std::move(fn)] {
        fn();
        return false;
      },
      Glib::PRIORITY_DEFAULT);
  add(c);
  return c;
}

void Lifetime::add(sigc::connection connection) {
  // Finished one-shot sources leave dead connections behind; drop them so a long-lived
  // owner does not grow this list without bound.
  std::erase_if(connections_, [](const sigc::connection& c) { return !c.connected(); });
  connections_.push_back(std::move(connection));
}

void Lifetime::add(Subscription subscription) {
  std::erase_if(subscriptions_, [](const Subscription& s) { return !s.active(); });
  subscriptions_.push_back(std::move(subscription));
}

Glib::RefPtr<Gio::Cancellable> Lifetime::cancellable() {
  if (!cancellable_) {
    // giomm wrappers are only freed with their C object once giomm is initialised;
    // idempotent, and the program has done it already unless this runs in a unit test.
    Gio::init();
    cancellable_ = Gio::Cancellable::create();
  }
  return cancellable_;
}

void Lifetime::clear() {
  alive_ = std::make_shared<int>(0);
  // Move out first: a disconnect may destroy a slot whose captures own this holder's owner.
  auto connections = std::move(connections_);
  connections_.clear();
  for (auto& c : connections) c.disconnect();
  auto subscriptions = std::move(subscriptions_);
  subscriptions_.clear();
  for (auto& s : subscriptions) s.cancel();
  if (cancellable_) {
    cancellable_->cancel();
    cancellable_.reset();
  }
}

}  // namespace moravin
