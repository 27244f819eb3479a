// One window and view for the whole test program, as the launcher makes them,
// set as the application's host so that the typed clients reach the plug-ins
// registered on it. Without a display platformHost() is null.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>
#include <string>

#include "embedder/method_channel.h"
#include "embedder/view.h"
#include "fakes/captured_log.h"
#include "utils/platform/app_host.h"

namespace moravin::test {

struct PlatformHost {
  Gtk::Window* window = nullptr;
  embedder::View* view = nullptr;

  // Registers a plug-in anew; it replaces whatever handled its channel before.
  void registerPlugin(const char* name, void (*registerWith)(embedder::PluginRegistrar*)) const {
    auto registrar = view->registrarFor(name);
    registerWith(registrar.get());
  }
  // Answers every call on `channel` with `handler` instead of the plug-in.
  void fakeChannel(const std::string& channel, std::function<void(embedder::MethodCall&)> handler) const {
    embedder::MethodChannel::create(view->messenger(), channel)->setHandler(std::move(handler));
  }
};

inline PlatformHost* platformHost() {
  static PlatformHost* host = []() -> PlatformHost* {
    if (!gtk_init_check(nullptr, nullptr)) return nullptr;
    Gtk::Main::init_gtkmm_internals();
    CapturedLog::install();
    auto* h = new PlatformHost;
    h->window = new Gtk::Window;
    // No application library behind this view: it only carries the messenger.
    h->view = new embedder::View(embedder::Project("/nonexistent/libapp.so", "/nonexistent"));
    h->window->add(*h->view);
    AppHost::set(h->view);
    return h;
  }();
  return host;
}

// A test of one client against its real plug-in, registered anew before every test (so a
// fake handler left by another test is gone). Skipped without a display.
class PluginClientTest : public ::testing::Test {
 protected:
  using Register = void (*)(embedder::PluginRegistrar*);
  PluginClientTest(const char* pluginName, Register registerWith) : name_(pluginName), register_(registerWith) {}

  void SetUp() override {
    host_ = platformHost();
    if (!host_) GTEST_SKIP() << "no display";
    host_->registerPlugin(name_, register_);
  }

  PlatformHost* host_ = nullptr;

 private:
  const char* name_;
  Register register_;
};

}  // namespace moravin::test
