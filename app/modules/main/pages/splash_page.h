// The first page of every run: empty; once shown it runs the splash decision and
// replaces itself with "/" or "/login", then lets the window show its first frame.
#pragma once

#include <gtkmm/box.h>

#include <functional>

namespace moravin {

class SplashPage final : public Gtk::Box {
 public:
  SplashPage();
  static constexpr unsigned kSplashReleaseMs = 200;
  // What lets the window show its held first frame; handed in by the root.
  static void setFrameRelease(std::function<void()> release);

 protected:
  void on_map() override;

 private:
  bool started_ = false;
};

}  // namespace moravin
