// The base of the GTK page and dialog tests: the toolkit is started once per suite (the
// tests skip themselves without a display), and a window holds an overlay whose dialog
// host is the root one. A fixture's SetUp calls WindowTest::SetUp, returns when the test
// was skipped, then opens the window with its page; its TearDown ends with
// WindowTest::TearDown, which closes what is still open and unsets the root host.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include <memory>

#include "framework/ui/dialog_host.h"

namespace moravin::test {

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (display_) return;
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    Gtk::Main::init_gtkmm_internals();
    display_ = true;
  }

  void SetUp() override {
    if (!display_) GTEST_SKIP() << "no display";
  }

  void TearDown() override {
    if (!host_) return;
    while (host_->closeTop()) {
    }
    DialogHost::setRoot(nullptr);
  }

  // Sizes the window, puts `page` (managed, or a member of the fixture) under the overlay
  // when given, and makes the overlay's host the root one. The window is not shown yet.
  void openWindow(int width, int height, Gtk::Widget* page = nullptr) {
    window_.set_default_size(width, height);
    window_.add(overlay_);
    if (page != nullptr) overlay_.add(*page);
    host_ = std::make_unique<DialogHost>(overlay_);
    DialogHost::setRoot(host_.get());
  }

  inline static bool display_ = false;
  Gtk::Window window_;
  Gtk::Overlay overlay_;
  std::unique_ptr<DialogHost> host_;
};

}  // namespace moravin::test
