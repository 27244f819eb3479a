/*
 * Turns clicks, long presses and keys on the card's box into the callbacks it was given. The two
 * gestures share held_: a long press sets it, and the next release clears it instead of tapping.
 * Edit mode is read once, in the constructor, so a card never gains or loses its badge and shake;
 * switching the mode takes new cards.
 */
#include "modules/notify/views/event_tab_item.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/button.h>

#include <fmt/format.h>

#include <algorithm>

#include "components/common/activate_key.h"
#include "components/common/focus_ring.h"

#include "init/constants.h"
#include "modules/home/views/editor/editor_style.h"

namespace moravin {

EventTabItem::EventTabItem(EventTabItemActions actions) : actions_(std::move(actions)) {
  // The box keeps clear of the overlay's top and right edges, so the badge in that corner sits
  // partly outside the card.
  box_.set_margin_top(scaledPx(8));
  box_.set_margin_end(scaledPx(8));
  add(box_);
  // The keyboard reaches the card as it does a button: Enter or Space taps it.
  box_.set_name("tab-card");
  box_.set_can_focus(true);
  box_.add_events(Gdk::KEY_PRESS_MASK);
  box_.signal_key_press_event().connect([this](GdkEventKey* e) {
    // The mask drops Caps Lock and Num Lock, which must not block the key, while Ctrl, Alt or
    // Shift with Enter is left to other handlers.
    const auto mods = e->state & gtk_accelerator_get_default_mod_mask();
    if (mods != 0) return false;
    if (!isActivateKey(e->keyval)) return false;
    tap();
    return true;
  });
  box_.signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& cr) {
        // Connected to run after the default handler, so the ring is painted over the card's
        // content and not under it.
        drawFocusRing(cr);
        return false;
      },
      true);
  press_ = Gtk::GestureMultiPress::create(box_);
  press_->signal_released().connect([this](int, double, double) {
    // The release that ends a long press must not open the editor as well.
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
      // The shift moves from one margin to the other, so their sum stays 12 before scaling and the
      // card keeps its width: 4 and 8, 6 and 6, 4 and 8, 2 and 10.
      const int offsets[] = {0, 2, 0, -2};
      box_.set_margin_start(scaledPx(4 + offsets[phase_]));
      box_.set_margin_end(scaledPx(8 - offsets[phase_]));
      return true;
    });
  }
}

std::string EventTabItem::span(const std::string& text, Color c, double size, int weight) {
  // Alpha becomes a percentage, 128 giving 50%, and never drops below 1%, as Pango's alpha range
  // starts above zero. The text is escaped because a "<" or "&" in it would break the markup.
  return fmt::format("<span foreground=\"#{:02X}{:02X}{:02X}\" fgalpha=\"{}%\" size=\"{}\" weight=\"{}\">{}</span>",
                     c.red(), c.green(), c.blue(), std::max(1, c.alpha() * 100 / 255),
                     static_cast<int>(size * PANGO_SCALE), weight, Glib::Markup::escape_text(text).raw());
}

void EventTabItem::drawFocusRing(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!box_.has_visible_focus()) return;
  Gtk::Widget* card = box_.get_child();
  if (card == nullptr) return;
  // Along the card's own rounded edge (the subclass's style gives its radius).
  int radius = 0;
  GtkStyleContext* style = card->get_style_context()->gobj();
  gtk_style_context_get(style, gtk_style_context_get_state(style), GTK_STYLE_PROPERTY_BORDER_RADIUS, &radius,
                        nullptr);
  int left = 0, top = 0;
  if (!card->translate_coordinates(box_, 0, 0, left, top)) return;
  FocusRing::paint(cr, left, top, card->get_allocated_width(), card->get_allocated_height(), radius);
}

void EventTabItem::tap() {
  // Calling an empty std::function throws, so an action left unset is skipped.
  if (actions_.onTap) actions_.onTap();
}

void EventTabItem::longPress() {
  if (actions_.onLongPress) actions_.onLongPress();
}

}  // namespace moravin
