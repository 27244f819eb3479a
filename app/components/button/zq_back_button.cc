/*
 * Supplies the base button with an action, padding and a hand-drawn icon. The constructor picks
 * the given action or closePage(), then calls restyle(), which reads css(). Drawing runs the base
 * first and strokes the icon over it.
 */
#include "components/button/zq_back_button.h"

#include <fmt/format.h>

#include "framework/ui/navigator.h"
#include "init/constants.h"
#include "res/theme/zq_colors.h"

namespace moravin {

namespace {
constexpr double kIconSize = 20;
}

// Both branches hand the base a callable action, so the button is enabled even when none is given.
ZQBackButton::ZQBackButton(std::function<void()> action, std::optional<Color> iconColor)
    : ThemedButton(action ? std::move(action) : std::function<void()>([this] { closePage(); })),
      iconColor_(iconColor) {
  get_style_context()->add_class("zq-back-button");
  set_size_request(static_cast<int>((kIconSize + 16) * scaleFactor), static_cast<int>(kIconSize * scaleFactor));
  set_valign(Gtk::ALIGN_CENTER);
  restyle();
}

void ZQBackButton::closePage() {
  // With no Navigator around the button, the click does nothing.
  if (Navigator* navigator = Navigator::of(*this)) navigator->back();
}

std::string ZQBackButton::css() const {
  return fmt::format("button {{ padding: 0 {}; border-radius: 4px; }}\n", px(8 * scaleFactor));
}

bool ZQBackButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  ThemedButton::on_draw(cr);
  // A left chevron (or the cross) centred in the icon box, its colour read at each drawing so it follows
  // a theme switch.
  const Color c = iconColor_.value_or(ZQColors::getColor("textPowerful"));
  const double size = kIconSize * scaleFactor;
  const double cx = get_allocated_width() / 2.0;
  const double cy = get_allocated_height() / 2.0;
  cr->save();
  cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity());
  // Stroke and shape scale with the icon: at size 20 the line is 2 wide and the chevron's tip lies
  // 4 left of the centre, its ends 3 right and 6.4 above and below.
  cr->set_line_width(size / 10);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  if (closeIcon_) {
    const double r = size * 0.28;
    cr->move_to(cx - r, cy - r);
    cr->line_to(cx + r, cy + r);
    cr->move_to(cx + r, cy - r);
    cr->line_to(cx - r, cy + r);
  } else {
    cr->move_to(cx + size * 0.15, cy - size * 0.32);
    cr->line_to(cx - size * 0.2, cy);
    cr->line_to(cx + size * 0.15, cy + size * 0.32);
  }
  cr->stroke();
  cr->restore();
  return true;
}

}  // namespace moravin
