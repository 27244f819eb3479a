// The application's event bus: typed messages keyed by their C++ type. A fired message
// reaches every subscriber of its type that existed at fire time, on a later turn of the
// default main loop, never inside fire(); later subscribers never see it (no replay).
// Subscriber failures are logged and never reach the sender. UI thread only.
//
//   Event::to().fire(UserEvent{UserEvent::kSignIn});
//   lifetime().add(Event::to().on<UserEvent>([this](const UserEvent& e) { ... }));
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "framework/subscription.h"

namespace moravin {

class Event final {
 public:
  // The process-wide bus, made at first use and kept to the end of the run.
  static Event& to();

  // A separate bus (tests); dropping it discards undelivered messages and turns its
  // subscriptions into no-ops.
  Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  ~Event();

  // Queues `message` (moved in, shared read-only by all subscribers) for delivery.
  template <class M>
  void fire(M message) {
    post(std::type_index(typeid(M)), std::make_shared<const M>(std::move(message)));
  }

  // Subscribes to messages of type M fired from now on, until the subscription is
  // cancelled or destroyed.
  template <class M>
  [[nodiscard]] Subscription on(std::function<void(const M&)> handler) {
    return subscribe(std::type_index(typeid(M)),
                     [handler = std::move(handler)](const void* m) { handler(*static_cast<const M*>(m)); });
  }

  // Messages fired but not yet delivered.
  [[nodiscard]] std::size_t pending() const;

 private:
  struct State;
  void post(std::type_index type, std::shared_ptr<const void> message);
  Subscription subscribe(std::type_index type, std::function<void(const void*)> handler);

  std::shared_ptr<State> state_;
};

}  // namespace moravin
