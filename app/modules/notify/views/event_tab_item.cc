#include "modules/notify/views/event_tab_item.h"

#include <gtkmm/button.h>

#include <fmt/format.h>

#include <algorithm>

#include "modules/home/views/editor/editor_style.h"

namespace moravin {

EventTabItem::EventTabItem(EventTabItemActions actions) : actions_(std::move(actions)) {
  box_.set_margin_top(EditorStyle::px(8));
  box_.set_margin_end(EditorStyle::px(8));
  add(box_);
  press_ = Gtk::GestureMultiPress::create(box_);
  press_->signal_released().connect([this](int, double, double) {
    if (held_) {
      held_ = false;
      return;
    }
    tap();
  });
  hold_ = Gtk::GestureLongPress::create(box_);
  hold_->signal_pressed().connect([this](double, double) {
    held_ = true;
    longPress();
  });
  if (actions_.editMode) {
    auto* badge = Gtk::make_managed<Gtk::Button>();
    EditorStyle::addClass(*badge, "editor-flat");
    // In the text colour, so the cross shows on light and dark cards alike.
    badge->add(*EditorStyle::icon("iconClose", 20, "textPowerful"));
    badge->set_halign(Gtk::ALIGN_END);
    badge->set_valign(Gtk::ALIGN_START);
    badge->signal_clicked().connect([this] {
      if (actions_.onDelete) actions_.onDelete();
    });
    add_overlay(*badge);
    badge_ = badge;
    // A small continuous shake while edit mode lasts.
    lifetime_.interval(kWiggleMs, [this] {
      phase_ = (phase_ + 1) % 4;
      const int offsets[] = {0, 2, 0, -2};
      box_.set_margin_start(EditorStyle::px(4 + offsets[phase_]));
      box_.set_margin_end(EditorStyle::px(8 - offsets[phase_]));
      return true;
    });
  }
}

std::string EventTabItem::span(const std::string& text, Color c, double size, int weight) {
  return fmt::format("<span foreground=\"#{:02X}{:02X}{:02X}\" fgalpha=\"{}%\" size=\"{}\" weight=\"{}\">{}</span>",
                     c.red(), c.green(), c.blue(), std::max(1, c.alpha() * 100 / 255),
                     static_cast<int>(size * PANGO_SCALE), weight, Glib::Markup::escape_text(text).raw());
}

void EventTabItem::tap() {
  if (actions_.onTap) actions_.onTap();
}

void EventTabItem::longPress() {
  if (actions_.onLongPress) actions_.onLongPress();
}

}  // namespace moravin
