// An observable value: the current value plus a signal emitted after it changes.
// Owned by value by its controller. UI thread only.
#pragma once

#include <sigc++/signal.h>

#include <concepts>
#include <utility>

namespace moravin {

template <class T>
class Rx final {
 public:
  Rx() = default;
  explicit Rx(T value) : value_(std::move(value)) {}
  Rx(const Rx&) = delete;
  Rx& operator=(const Rx&) = delete;

  [[nodiscard]] const T& get() const { return value_; }
  [[nodiscard]] const T& operator()() const { return value_; }

  // Stores `value`; listeners run only when it differs from the current value (for
  // types without operator== they always run).
  void set(T value) {
    if constexpr (std::equality_comparable<T>) {
      if (value == value_) return;
    }
    value_ = std::move(value);
    changed_.emit(value_);
  }
  Rx& operator=(T value) {
    set(std::move(value));
    return *this;
  }

  // Changes the value in place (a list, a map) and then tells the listeners.
  template <class F>
  void modify(F&& change) {
    std::forward<F>(change)(value_);
    changed_.emit(value_);
  }

  // Tells the listeners again without a change.
  void refresh() { changed_.emit(value_); }

  [[nodiscard]] sigc::signal<void(const T&)>& signalChanged() { return changed_; }

 private:
  T value_{};
  sigc::signal<void(const T&)> changed_;
};

}  // namespace moravin
