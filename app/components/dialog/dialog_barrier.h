// The full-window layer under a dialog, painted in one colour: a click that reaches it
// is a click outside the dialog. UI thread.
#pragma once

#include <gtkmm/eventbox.h>

#include <functional>

#include "components/dialog/dialog_util.h"

namespace moravin {

class DialogBarrier final : public Gtk::EventBox {
 public:
  static constexpr double kDarkFactor = 3;
  static constexpr double kDarkMaxAlpha = 0.6;
  explicit DialogBarrier(Rgba color);
  // The opacity the barrier is drawn with for a colour of `alpha`, in the dark theme or not.
  [[nodiscard]] static double shownAlpha(double alpha, bool dark);
  std::function<void()> onOutside;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_release_event(GdkEventButton* e) override;
  bool on_button_press_event(GdkEventButton*) override { return true; }

 private:
  Rgba color_;
};

}  // namespace moravin
