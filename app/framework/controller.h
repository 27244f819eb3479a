// Base of controllers and permanent services: life-cycle hooks run by the Registry and an
// update() signal that views rebuild on. Owned by the Registry once put. UI thread only.
//
// put()/first find(): onInit() at once; onReady() on a later main-loop turn.
// delete: onClose(), signalClosed(), lifetime() cleared, then the object is destroyed.
#pragma once

#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include "framework/lifetime.h"

namespace moravin {

class Controller : public sigc::trackable {
 public:
  Controller() = default;
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;
  virtual ~Controller() = default;

  // Tells every view built from this controller to rebuild.
  void update() { signalUpdate_.emit(); }
  [[nodiscard]] sigc::signal<void()>& signalUpdate() { return signalUpdate_; }

  // Emitted once when the controller closes, before it is destroyed: a view that may
  // outlive its controller (a page destroyed after its route left) forgets it here.
  [[nodiscard]] sigc::signal<void()>& signalClosed() { return signalClosed_; }

  [[nodiscard]] bool initialized() const { return initialized_; }
  [[nodiscard]] bool closed() const { return closed_; }

  // Timeouts, bus subscriptions, key listeners and connections held here are cancelled
  // when the controller closes.
  [[nodiscard]] Lifetime& lifetime() { return lifetime_; }

 protected:
  // Start hook: runs when registered (or, for a lazy entry, when first found).
  virtual void onInit() {}
  // Runs on the main-loop turn after onInit(), unless the controller closed first.
  virtual void onReady() {}
  // Runs once when the controller is removed from the Registry.
  virtual void onClose() {}

 private:
  friend class Registry;
  void runInit();
  void runReady();
  void runClose();

  sigc::signal<void()> signalUpdate_;
  sigc::signal<void()> signalClosed_;
  Lifetime lifetime_;
  bool initialized_ = false;
  bool ready_ = false;
  bool closed_ = false;
};

}  // namespace moravin
