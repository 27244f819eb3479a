// The first page of every run: empty; once shown it runs the splash decision and
// replaces itself with "/" or "/login", then lets the window show its first frame. A
// decision still waiting after kWaitShownMs (a keyring slow to answer) shows the window
// with "Loading" instead of leaving it empty.
#pragma once

#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include <functional>

namespace moravin {

class SplashPage final : public Gtk::Box {
 public:
  SplashPage();
  ~SplashPage() override;
  static constexpr unsigned kSplashReleaseMs = 200;
  static constexpr unsigned kWaitShownMs = 2000;
  // What lets the window show its held first frame; handed in by the root.
  static void setFrameRelease(std::function<void()> release);

 protected:
  void on_map() override;

 private:
  void showWaiting();

  bool started_ = false;
  sigc::connection waitShown_;
};

}  // namespace moravin
