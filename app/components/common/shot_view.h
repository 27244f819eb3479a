// Wraps a view in a repaint layer of its own: an event box with its own window, so the
// child is drawn and repainted apart from the rest of the page. The key is made with the
// view and kept for its life, so the layer keeps its identity across rebuilds. UI thread.
#pragma once

#include <gtkmm/eventbox.h>

#include <string>

#include "components/common/shot_controller.h"

namespace moravin {

class ShotView final : public Gtk::EventBox {
 public:
  ShotView(Gtk::Widget* child, ShotController& controller);
  [[nodiscard]] const std::string& key() const { return key_; }
  [[nodiscard]] ShotController& controller() { return controller_; }

 private:
  ShotController& controller_;
  std::string key_;
};

}  // namespace moravin
