/*
 * Queues typed messages and delivers them from one idle source. post() numbers a message and
 * schedules the source if none is waiting; dispatch() then runs deliver(), which hands each
 * message to the matching subscribers in subscription order. Cancelling both clears a subscriber's
 * flag and removes it from the list, since a running delivery may already have picked it.
 */
#include "framework/event.h"

#include <cxxabi.h>
#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <deque>
#include <string>
#include <exception>
#include <vector>

namespace moravin {

struct Event::State : std::enable_shared_from_this<Event::State> {
  struct Subscriber {
    std::uint64_t id = 0;
    std::type_index type;
    std::function<void(const void*)> handler;
    bool alive = true;
  };
  struct Message {
    std::type_index type;
    std::shared_ptr<const void> body;
    std::uint64_t seq;  // a subscriber gets it only if it subscribed before this number
  };

  // One counter orders subscriptions and messages, so "subscribed before fired" is a
  // plain comparison.
  std::uint64_t seq = 0;
  std::vector<std::shared_ptr<Subscriber>> subscribers;
  std::deque<Message> queue;
  guint idle = 0;

  static gboolean dispatch(gpointer data);
  void deliver();
};

namespace {

std::string readableName(const std::type_index& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = (status == 0 && name != nullptr) ? name : type.name();
  std::free(name);
  return out;
}

}  // namespace

gboolean Event::State::dispatch(gpointer data) {
  // Keeps the state alive through this turn even if a handler destroys the bus.
  auto self = static_cast<State*>(data)->shared_from_this();
  // Reset before delivery, so a message fired by a handler schedules a new source; with the old id
  // still set, post() would rely on this one, which ends on return.
  self->idle = 0;
  self->deliver();
  return G_SOURCE_REMOVE;
}

void Event::State::deliver() {
  // Messages fired by subscribers during this turn wait for the next turn.
  std::deque<Message> batch;
  batch.swap(queue);
  for (const Message& m : batch) {
    // Handlers may subscribe or cancel while running, which changes the list, so the targets are
    // collected first.
    std::vector<std::shared_ptr<Subscriber>> targets;
    for (const auto& s : subscribers) {
      // A subscriber numbered 1 gets message 2; one that joined afterwards as 3 does not.
      if (s->type == m.type && s->id < m.seq) targets.push_back(s);
    }
    for (const auto& s : targets) {
      if (!s->alive) continue;  // cancelled by an earlier subscriber of this message
      try {
        s->handler(m.body.get());
      } catch (const std::exception& e) {
        g_warning("event bus: subscriber of %s failed: %s", readableName(m.type).c_str(), e.what());
      } catch (...) {
        g_warning("event bus: subscriber of %s failed", readableName(m.type).c_str());
      }
    }
  }
}

Event& Event::to() {
  static Event* bus = new Event();  // lives to the end of the run
  return *bus;
}

Event::Event() : state_(std::make_shared<State>()) {}

Event::~Event() {
  if (state_->idle != 0) g_source_remove(state_->idle);
  state_->queue.clear();
  // A batch being delivered has already left the queue, so these flags are what hold back its
  // remaining handlers.
  for (auto& s : state_->subscribers) s->alive = false;
}

std::size_t Event::pending() const { return state_->queue.size(); }

void Event::post(std::type_index type, std::shared_ptr<const void> message) {
  state_->queue.push_back(State::Message{type, std::move(message), ++state_->seq});
  if (state_->idle == 0) {
    state_->idle = g_idle_add_full(G_PRIORITY_DEFAULT, &State::dispatch, state_.get(), nullptr);
  }
}

Subscription Event::subscribe(std::type_index type, std::function<void(const void*)> handler) {
  auto sub = std::make_shared<State::Subscriber>(State::Subscriber{++state_->seq, type, std::move(handler)});
  state_->subscribers.push_back(sub);
  std::weak_ptr<State> weak = state_;
  return Subscription([weak, sub] {
    sub->alive = false;
    if (auto state = weak.lock()) std::erase(state->subscribers, sub);
  });
}

}  // namespace moravin
