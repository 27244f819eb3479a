// The root of the interface: the window frame around the root navigator, with the
// dialog layers and the toast layer above it. Made once by the start-up and kept for
// the whole run. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include <memory>

#include "framework/ui/dialog_host.h"
#include "framework/ui/navigator.h"
#include "utils/platform/window_manager.h"

namespace moravin {

class ThemeCssBridge;

class MyApp final : public Gtk::Overlay, public WindowListener {
 public:
  MyApp();
  ~MyApp() override;

  // The root while it exists.
  [[nodiscard]] static MyApp* instance();
  // The first frame is held until the splash has decided; this shows it.
  static void releaseSplash();

  // Asks "confirm close" before the window goes, whatever route is shown (CloseQuestion).
  static void confirmClose();
  void onWindowEvent(const std::string& eventName) override;

  [[nodiscard]] Navigator& navigator() { return *navigator_; }
  [[nodiscard]] DialogHost& dialogs() { return *dialogs_; }
  // The layer toasts are shown on (kept above the dialogs).
  [[nodiscard]] Gtk::Overlay& toastLayer() { return *this; }

 private:
  Gtk::Box frame_;
  Navigator* navigator_ = nullptr;  // managed child of frame_
  std::unique_ptr<DialogHost> dialogs_;
  std::unique_ptr<ThemeCssBridge> themeCss_;
  // The size the content was last logged drawn at (see logDrawnFrames).
  int drawnWidth_ = 0;
  int drawnHeight_ = 0;

  void logDrawnFrames();
};

}  // namespace moravin
