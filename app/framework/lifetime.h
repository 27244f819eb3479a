// Ties delayed work (timeouts, idles, signal connections, async calls) to its owner:
// everything added here is cancelled by clear() or the destructor, so no callback can
// reach a closed page or controller. Owned by value by that owner. UI thread only.
#pragma once

#include <giomm/cancellable.h>
#include <glibmm/main.h>
#include <sigc++/connection.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "framework/subscription.h"

namespace moravin {

class Lifetime final {
 public:
  Lifetime();
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  ~Lifetime();

  // Runs `fn` once after `ms` milliseconds on the default main context. The returned
  // connection may be disconnected early; clear() disconnects it anyway.
  sigc::connection timeout(unsigned ms, std::function<void()> fn);
  // Calls `fn` every `ms` milliseconds until it returns false or the owner clears.
  sigc::connection interval(unsigned ms, std::function<bool()> fn);
  // Runs `fn` once on a later main-loop turn (default priority).
  sigc::connection idle(std::function<void()> fn);

  // Adopts a connection made elsewhere (a sigc signal, Glib::signal_*).
  void add(sigc::connection connection);
  // Adopts a bus subscription or key listener.
  void add(Subscription subscription);

  // A cancellable for async GIO/libsoup calls; cancelled on clear(). A new one is made
  // after each clear().
  [[nodiscard]] Glib::RefPtr<Gio::Cancellable> cancellable();

  // Wraps a callback handed to code that does not know this owner (a Worker result, a
  // callback API): the wrapper does nothing once this owner cleared or died.
  // `owner.wrap<int>([this](int result) { ... })`: Args are the callback's parameters.
  template <class... Args, class F>
  [[nodiscard]] std::function<void(Args...)> wrap(F fn) const {
    std::weak_ptr<int> alive = alive_;
    return [alive, fn = std::move(fn)](Args... args) {
      if (alive.lock()) fn(std::forward<Args>(args)...);
    };
  }

  // Cancels everything held so far; the holder stays usable for new work.
  void clear();

 private:
  std::vector<sigc::connection> connections_;
  std::vector<Subscription> subscriptions_;
  Glib::RefPtr<Gio::Cancellable> cancellable_;
  std::shared_ptr<int> alive_;
};

}  // namespace moravin
