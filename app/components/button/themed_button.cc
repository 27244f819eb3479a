/*
 * Combines the button's own style sheet, shadow painting and press ripple on top of Gtk::Button.
 * The constructor wires the click and the theme signal but loads no style; restyle() does that,
 * calling the subclass's hooks and joining their rules into one sheet. Allocation and drawing both
 * ask paintedShadows(), the first to widen the clip and the second to paint. A press sets the
 * ripple's state, onTick() advances it with the frame clock, and on_draw() turns it into a fading
 * circle.
 */
#include "components/button/themed_button.h"

#include <fmt/format.h>
#include <gtkmm/stylecontext.h>

#include <cmath>

#include "components/common/rounded_path.h"
#include "res/theme/focus_ring_style.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "utils/logger.h"

namespace moravin {

namespace {

// Above the theme and shell sheets, so the button's own look wins over the generic rules
// (also over their :hover and :active states).
constexpr unsigned kButtonCssPriority = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2;
constexpr double kRippleMs = 300;

}  // namespace

// Leaves restyle() to the subclass's constructor: css() is pure virtual here, and no override can
// be reached until the base is built.
ThemedButton::ThemedButton(std::function<void()> onTap, bool ripple) : onTap_(std::move(onTap)), ripple_(ripple) {
  set_relief(Gtk::RELIEF_NONE);
  set_focus_on_click(false);
  // No action: disabled, neither reacting nor taking the focus.
  set_sensitive(enabled());
  set_can_focus(enabled());
  get_style_context()->add_class("themed-button");
  provider_ = Gtk::CssProvider::create();
  get_style_context()->add_provider(provider_, kButtonCssPriority);
  signal_clicked().connect([this] {
    if (onTap_) onTap_();
  });
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect([this] { restyle(); }));
}

void ThemedButton::restyle() {
  themeChanged();
  // Reset what the desktop theme gives buttons, then the focus ring, then the subclass.
  css_ =
      "button { padding: 0; margin: 0; min-width: 0; min-height: 0; border: none; box-shadow: none;"
      " background-image: none; background-color: transparent; text-shadow: none; -gtk-icon-shadow: none;"
      " -gtk-icon-effect: none; }\n";
  // Order matters: of rules equally specific the later wins, so the subclass can override both the
  // reset and the ring.
  css_ += FocusRingStyle::css("button", ringRadius(), ringPlace());
  css_ += css();
  try {
    provider_->load_from_data(css_);
  } catch (const Glib::Error& e) {
    // The button stays usable after a parse error; css_ keeps the rejected text, which
    // styleSheet() then returns.
    Logger::warning("button", "button style rejected: {}", e.what().raw());
  }
  queue_draw();
}

void ThemedButton::setFixedSize(double width, double height) {
  // -1 is GTK's "no request" and switches off the overrides below: (120.4, infinity) gives 120 and
  // -1.
  auto side = [](double v) { return std::isfinite(v) && v > 0 ? static_cast<int>(std::lround(v)) : -1; };
  fixedWidth_ = side(width);
  fixedHeight_ = side(height);
  set_size_request(fixedWidth_, fixedHeight_);
  queue_resize();
}

void ThemedButton::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::Button::get_preferred_width_vfunc(minimum, natural);
  // A size request is just a lower bound, so wider content would still stretch the button;
  // overwriting both values holds it to the fixed width.
  if (fixedWidth_ >= 0) minimum = natural = fixedWidth_;
}

void ThemedButton::get_preferred_height_vfunc(int& minimum, int& natural) const {
  Gtk::Button::get_preferred_height_vfunc(minimum, natural);
  if (fixedHeight_ >= 0) minimum = natural = fixedHeight_;
}

void ThemedButton::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  Gtk::Button::get_preferred_height_for_width_vfunc(width, minimum, natural);
  if (fixedHeight_ >= 0) minimum = natural = fixedHeight_;
}

std::string ThemedButton::px(double v) { return fmt::format("{:g}px", std::round(v * 100) / 100); }

std::string ThemedButton::gradient(const std::vector<Color>& colours, BoxAlignment begin, BoxAlignment end,
                                   double width, double height) {
  if (!std::isfinite(width) || width <= 0) width = 1;
  if (!std::isfinite(height) || height <= 0) height = 1;
  // Alignments span 2 units, hence the half. The angle depends on the box's shape: top left to
  // bottom right is 135deg on 100 x 100, but dx 200 and dy 100 give 116.57deg on 200 x 100.
  const double dx = (end.x - begin.x) * width / 2;
  const double dy = (end.y - begin.y) * height / 2;
  // CSS angles: 0 points up, 90 to the right.
  const double angle = std::atan2(dx, -dy) * 180 / M_PI;
  std::string out = fmt::format("linear-gradient({:g}deg", std::round(angle * 100) / 100);
  for (const Color& c : colours) out += ", " + c.toCss();
  // A CSS gradient needs two stops, so a single colour is repeated.
  if (colours.size() == 1) out += ", " + colours[0].toCss();
  return out + ")";
}

bool ThemedButton::on_button_press_event(GdkEventButton* e) {
  if (ripple_ && e->button == 1 && enabled()) {
    rippleX_ = e->x;
    rippleY_ = e->y;
    rippleProgress_ = 0;
    rippleStart_ = 0;
    // A press during a running ripple restarts it on the callback already installed; a second one
    // would outlive the single id kept in tick_.
    if (tick_ == 0) tick_ = add_tick_callback(sigc::mem_fun(*this, &ThemedButton::onTick));
  }
  return Gtk::Button::on_button_press_event(e);
}

bool ThemedButton::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  if (rippleStart_ == 0) rippleStart_ = now;
  // Frame time is in microseconds: 150000 after the first tick is 150 ms, progress 0.5.
  rippleProgress_ = (now - rippleStart_) / 1000.0 / kRippleMs;
  queue_draw();
  if (rippleProgress_ >= 1) {
    rippleProgress_ = -1;
    // Returning false removes the callback, so the id is cleared here for the next press to
    // install a new one.
    tick_ = 0;
    return false;
  }
  return true;
}

void ThemedButton::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Button::on_size_allocate(allocation);
  const auto list = paintedShadows();
  if (list.empty()) return;
  const ShadowPainter::Reach r = ShadowPainter::reach(list);
  const Gdk::Rectangle shadow(allocation.get_x() - static_cast<int>(std::ceil(r.left)),
                              allocation.get_y() - static_cast<int>(std::ceil(r.top)),
                              allocation.get_width() + static_cast<int>(std::ceil(r.left + r.right)),
                              allocation.get_height() + static_cast<int>(std::ceil(r.top + r.bottom)));
  // Joined to the clip the base class has just set, so what that already covers, such as an
  // outside focus ring, is kept.
  Gtk::Allocation clip = get_clip();
  clip.join(shadow);
  set_clip(clip);
}

bool ThemedButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (const auto list = paintedShadows(); !list.empty()) {
    const double w = get_allocated_width(), h = get_allocated_height();
    shadowPainter_.paint(cr, w, h, paintedShadowRadius(w, h), list);
  }
  const bool drawn = Gtk::Button::on_draw(cr);
  if (rippleProgress_ < 0) return drawn;
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  cr->save();
  // The ripple stays inside the button's rounded shape.
  RoundedPath::add(cr, 0, 0, w, h, rippleRadius_);
  cr->clip();
  // Distance to the farthest corner, so the circle covers the whole button at progress 1: pressed
  // at (20, 10) on 100 x 40, it is hypot(80, 30), about 85.4.
  const double reach = std::hypot(std::max(rippleX_, w - rippleX_), std::max(rippleY_, h - rippleY_));
  cr->arc(rippleX_, rippleY_, reach * rippleProgress_, 0, 2 * M_PI);
  cr->set_source_rgba(1, 1, 1, 0.25 * (1 - rippleProgress_));
  cr->fill();
  cr->restore();
  return drawn;
}

}  // namespace moravin
