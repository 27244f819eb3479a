// One caption button: a box at least 46 x 32 whose background and icon tint follow
// the pointer (hovered, pressed); a click runs the action. The icon is drawn.
#pragma once

#include <gtkmm/eventbox.h>

#include <functional>

#include "components/common/window_caption_colors.h"

namespace moravin {

class WindowCaptionButton final : public Gtk::EventBox {
 public:
  WindowCaptionButton(CaptionButtonKind kind, Brightness brightness, std::function<void()> onPressed);

  [[nodiscard]] CaptionButtonKind kind() const { return kind_; }
  [[nodiscard]] bool hovered() const { return hovered_; }
  [[nodiscard]] bool pressed() const { return pressed_; }
  [[nodiscard]] CaptionButtonLook look() const { return captionButtonLook(kind_, brightness_, hovered_, pressed_); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_enter_notify_event(GdkEventCrossing* e) override;
  bool on_leave_notify_event(GdkEventCrossing* e) override;
  bool on_button_press_event(GdkEventButton* e) override;
  bool on_button_release_event(GdkEventButton* e) override;

 private:
  CaptionButtonKind kind_;
  Brightness brightness_;
  std::function<void()> onPressed_;
  bool hovered_ = false;
  bool pressed_ = false;
};

}  // namespace moravin
