// The caption row of a page's title bar: a drag area (drag moves the window, double
// click maximises or restores) and the minimise, maximise-or-restore and close
// buttons. Close only calls the page's callback. Follows the window's maximised
// state through window events. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>

#include <functional>

#include "components/common/window_caption_colors.h"
#include "utils/platform/window_manager.h"

namespace moravin {

class WindowCaptionButton;

// A press-and-drag area that moves the window; a double click toggles maximised; a
// press released without moving is a tap.
class DragToMoveArea final : public Gtk::EventBox {
 public:
  DragToMoveArea();
  std::function<void()> onTap;

 protected:
  bool on_button_press_event(GdkEventButton* e) override;
  bool on_motion_notify_event(GdkEventMotion* e) override;
  bool on_button_release_event(GdkEventButton* e) override;

 private:
  bool pressed_ = false;
  double pressX_ = 0, pressY_ = 0;
};

class ZQWindowCaption final : public Gtk::Box, public WindowListener {
 public:
  ZQWindowCaption(Brightness brightness, std::function<void()> onClose);
  ~ZQWindowCaption() override;

  void onWindowEvent(const std::string& eventName) override;
  [[nodiscard]] WindowCaptionButton* middleButton() const { return middle_; }
  [[nodiscard]] Brightness brightness() const { return brightness_; }
  // Rebuilds the buttons in the other brightness (a theme switch).
  void setBrightness(Brightness brightness);

 private:
  void rebuild();

  Brightness brightness_;
  std::function<void()> onClose_;
  WindowCaptionButton* middle_ = nullptr;
};

// The fixed 138 x 30 (scaled) block pages put at the right of their title bars. Its
// brightness is the theme's, taken again on every theme rebuild.
class WindowButtons final : public Gtk::Box {
 public:
  explicit WindowButtons(std::function<void()> onClose);
  WindowButtons(Brightness brightness, std::function<void()> onClose);
  [[nodiscard]] static int width();
  [[nodiscard]] static int height();
  [[nodiscard]] ZQWindowCaption& caption() { return *caption_; }

 private:
  void followTheme();

  ZQWindowCaption* caption_;
};

}  // namespace moravin
