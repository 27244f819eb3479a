// The account generation: a counter that moves on whenever the account that requests
// speak for changes (sign-in, sign-out, a switch between private and group mode), and a
// cancellable that is cancelled as it moves. Work started for one account captures the
// generation (or hands the cancellable to its request) so that a reply arriving after
// the change can be recognised and dropped instead of landing in the next account.
// Plain object owned by AuthService; UI thread only.
#pragma once

#include <giomm/cancellable.h>
#include <sigc++/signal.h>

#include <cstdint>

namespace moravin {

class AccountGeneration final {
 public:
  AccountGeneration();
  AccountGeneration(const AccountGeneration&) = delete;
  AccountGeneration& operator=(const AccountGeneration&) = delete;

  [[nodiscard]] std::uint64_t value() const { return value_; }
  [[nodiscard]] bool isCurrent(std::uint64_t generation) const { return generation == value_; }

  // Cancelled when the generation advances; a new one is made for the next generation.
  [[nodiscard]] Glib::RefPtr<Gio::Cancellable> cancellable() const { return cancellable_; }

  // Moves to the next generation: the current cancellable is cancelled (the calls
  // holding it deliver nothing), then the listeners hear the new value.
  void advance();

  [[nodiscard]] sigc::signal<void(std::uint64_t)>& signalAdvanced() { return advanced_; }

 private:
  std::uint64_t value_ = 1;
  Glib::RefPtr<Gio::Cancellable> cancellable_;
  sigc::signal<void(std::uint64_t)> advanced_;
};

}  // namespace moravin
