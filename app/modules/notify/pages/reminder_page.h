// The alarm page: a large clock and the date (moving every second), the reminder's text, a
// pulsing ring and the close button, over a diagonal gradient of the theme's colours. Built
// from the registered ReminderController; follows theme and language switches. UI thread.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include "framework/lifetime.h"
#include "framework/ui/mapped_tick.h"
#include "modules/notify/controllers/reminder_controller.h"

namespace moravin {

class ReminderPage final : public Gtk::Overlay {
 public:
  static constexpr double kRingSize = 150;
  static constexpr double kRingBorder = 6;
  static constexpr double kRingCycleMs = 1800;

  ReminderPage();

  // The texts shown (tests).
  [[nodiscard]] std::string clockText() const { return clock_.get_text(); }
  [[nodiscard]] std::string dateText() const { return date_.get_text(); }
  [[nodiscard]] std::string contentText() const { return content_.get_text(); }
  [[nodiscard]] Gtk::Button& closeButton() { return close_; }

 private:
  void restyle();
  void showTime();
  bool drawBackground(const Cairo::RefPtr<Cairo::Context>& cr);
  bool drawRing(const Cairo::RefPtr<Cairo::Context>& cr);

  ReminderController& controller_;
  Gtk::DrawingArea background_;
  Gtk::Label clock_;
  Gtk::Label date_;
  Gtk::Label content_;
  Gtk::DrawingArea ring_;
  MappedTick pulse_{ring_, [this](gint64) {
                      ring_.queue_draw();
                      return true;
                    }};
  Gtk::Button close_;
  Lifetime lifetime_;
};

}  // namespace moravin
