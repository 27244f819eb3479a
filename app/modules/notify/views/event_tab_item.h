// A card of the reminder and countdown tabs: a rounded box that answers a click (or, with
// the keyboard on it, Enter or Space) with the tap action and a long press with the
// long-press action; a ring along its edge shows the keyboard; in edit mode it wiggles and
// carries a delete badge at its top-right corner. The content is the subclass's. UI thread.
#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <string>

#include "framework/lifetime.h"
#include "utils/color.h"

namespace moravin {

struct EventTabItemActions {
  std::function<void()> onTap;
  std::function<void()> onLongPress;
  std::function<void()> onDelete;
  bool editMode = false;
};

class EventTabItem : public Gtk::Overlay {
 public:
  static constexpr unsigned kWiggleMs = 120;

  explicit EventTabItem(EventTabItemActions actions);
  [[nodiscard]] Gtk::Widget* deleteBadge() { return badge_; }
  // What a click and a long press do (tests).
  void tap();
  void longPress();

 protected:
  // Pango markup of a text in a colour (with its alpha), size (already scaled) and weight.
  [[nodiscard]] static std::string span(const std::string& text, Color color, double size, int weight = 400);
  // The card's box (the subclass fills it and styles it).
  [[nodiscard]] Gtk::EventBox& box() { return box_; }

 private:
  void drawFocusRing(const Cairo::RefPtr<Cairo::Context>& cr);

  EventTabItemActions actions_;
  Gtk::EventBox box_;
  Gtk::Widget* badge_ = nullptr;
  Glib::RefPtr<Gtk::GestureMultiPress> press_;
  Glib::RefPtr<Gtk::GestureLongPress> hold_;
  bool held_ = false;
  int phase_ = 0;
  Lifetime lifetime_;
};

}  // namespace moravin
