// A move-only handle that undoes one registration (bus subscription, key listener)
// when cancelled or destroyed. Not thread-safe: create and drop it on the UI thread.
#pragma once

#include <functional>
#include <utility>

namespace moravin {

class Subscription final {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      cancel();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  ~Subscription() { cancel(); }

  // Idempotent; after the first call the callback never runs again.
  void cancel() {
    if (auto fn = std::exchange(cancel_, nullptr)) fn();
  }
  [[nodiscard]] bool active() const { return static_cast<bool>(cancel_); }

 private:
  std::function<void()> cancel_;
};

}  // namespace moravin
