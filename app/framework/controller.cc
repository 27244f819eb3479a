/*
 * Runs each life-cycle hook at most once and logs what it throws, so a failing hook does not stop
 * the steps after it.
 */
#include "framework/controller.h"

#include <glib.h>

#include <exception>

namespace moravin {
namespace {

template <class F>
void guarded(const char* hook, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    g_critical("controller %s failed: %s", hook, e.what());
  } catch (...) {
    g_critical("controller %s failed", hook);
  }
}

}  // namespace

void Controller::runInit() {
  if (initialized_ || closed_) return;
  initialized_ = true;
  guarded("onInit", [this] { onInit(); });
  // onInit() may have closed the controller, whose lifetime is then already cleared and must not
  // receive new work.
  if (!closed_) lifetime_.idle([this] { runReady(); });
}

void Controller::runReady() {
  if (ready_ || closed_) return;
  ready_ = true;
  guarded("onReady", [this] { onReady(); });
}

void Controller::runClose() {
  if (closed_) return;
  closed_ = true;
  if (initialized_) guarded("onClose", [this] { onClose(); });
  signalClosed_.emit();
  lifetime_.clear();
}

}  // namespace moravin
