/*
 * Draws the check circle and runs its pulse, keeping the value apart from the animation. A click
 * starts play() and reports the negated value, while checked_ changes through setChecked() alone.
 * onTick() moves progress_ from 0 to 1, and on_draw() passes the scale derived from it to the
 * static paint(), which needs no widget state.
 */
#include "components/button/zq_radio_box.h"

#include <cmath>

#include "res/theme/zq_colors.h"

namespace moravin {

namespace {

// A cubic Bezier easing from (0,0) to (1,1) with control points (x1,y1), (x2,y2): the
// y at which the curve's x equals t, x solved by bisection (monotonic in t).
double cubic(double x1, double y1, double x2, double y2, double t) {
  // One coordinate of the curve at parameter m; the end points 0 and 1 leave just these three
  // terms.
  auto at = [](double a, double b, double m) {
    return 3 * a * (1 - m) * (1 - m) * m + 3 * b * (1 - m) * m * m + m * m * m;
  };
  double lo = 0, hi = 1, m = t;
  for (int i = 0; i < 40; ++i) {  // 2^-40: far below a pixel
    m = (lo + hi) / 2;
    if (at(x1, x2, m) < t) {
      lo = m;
    } else {
      hi = m;
    }
  }
  return at(y1, y2, m);
}

double easeOut(double t) { return cubic(0.0, 0.0, 0.58, 1.0, t); }
double easeIn(double t) { return cubic(0.42, 0.0, 1.0, 1.0, t); }

void setColour(const Cairo::RefPtr<Cairo::Context>& cr, Color c) {
  cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity());
}

}  // namespace

// Without a callback the base gets an empty action, which makes the box insensitive.
ZQRadioBox::ZQRadioBox(double size, bool checked, std::function<void(bool)> onChanged, Insets padding)
    : ThemedButton(onChanged ? std::function<void()>([this, onChanged] {
        play();
        // Reported at once, without waiting for the pulse.
        onChanged(!checked_);
      })
                             : nullptr),
      size_(size),
      checked_(checked),
      padding_(padding) {
  get_style_context()->add_class("zq-radio-box");
  set_size_request(static_cast<int>(std::ceil(size_ + padding_.left + padding_.right)),
                   static_cast<int>(std::ceil(size_ + padding_.top + padding_.bottom)));
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  restyle();
}

double ZQRadioBox::scaleAt(double t) {
  t = std::clamp(t, 0.0, 1.0);
  // The two factors mirror each other in time, so the dip is symmetric: at t = 0.5 easeOut is
  // about 0.685 and easeIn 0.315, both factors are 0.863 and the scale is about 0.745.
  const double a = 1.0 - 0.2 * easeOut(t);
  const double b = 0.8 + 0.2 * easeIn(t);
  return a * b;
}

void ZQRadioBox::setChecked(bool checked) {
  // Setting the same value is a no-op, and a new one does not call onChanged, so an owner may call
  // this from its callback.
  if (checked == checked_) return;
  checked_ = checked;
  queue_draw();
}

std::string ZQRadioBox::css() const { return "button { border-radius: 50px; }\n"; }

void ZQRadioBox::on_map() {
  ThemedButton::on_map();
  // Mapping happens again each time the widget is hidden and shown; the flag keeps the pulse to
  // the first.
  if (shownOnce_) return;
  shownOnce_ = true;
  play();
}

void ZQRadioBox::play() {
  progress_ = 0;
  start_ = 0;
  if (tick_ == 0) tick_ = add_tick_callback(sigc::mem_fun(*this, &ZQRadioBox::onTick));
}

bool ZQRadioBox::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  if (start_ == 0) start_ = now;
  // Capped at 1 so that a late frame still ends exactly at the rest scale of 0.8.
  progress_ = std::min(1.0, (now - start_) / 1000.0 / kPulseMs);
  queue_draw();
  if (progress_ >= 1) {
    tick_ = 0;
    return false;
  }
  return true;
}

bool ZQRadioBox::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  ThemedButton::on_draw(cr);
  const double w = get_allocated_width() - padding_.left - padding_.right;
  const double h = get_allocated_height() - padding_.top - padding_.bottom;
  // Centred in the area inside the padding, so uneven padding shifts the circle.
  const double cx = padding_.left + w / 2;
  const double cy = padding_.top + h / 2;
  paint(cr, cx, cy, size_, currentScale(), checked_);
  return true;
}

void ZQRadioBox::paint(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double size, double scale,
                       bool checked) {
  const double r = size / 2 * scale;
  cr->save();
  // A current point left by earlier drawing would join it to the circle with a line.
  cr->begin_new_path();
  if (checked) {
    const Color primary = ZQColors::getColor("primary");
    // Its soft shadow, offset 3 below: a few widening rings fading out.
    for (int i = 5; i >= 1; --i) {
      cr->arc(cx, cy + 3 * scale, r + i, 0, 2 * M_PI);
      // The discs overlap, so the faint shares add up towards the circle: 0.04 at the outermost
      // ring, about 0.18 where all five lie.
      setColour(cr, primary.withOpacity(0.2 / 5));
      cr->fill();
    }
    cr->arc(cx, cy, r, 0, 2 * M_PI);
    setColour(cr, primary);
    cr->fill();
    cr->set_source_rgb(1, 1, 1);
    cr->set_line_width(std::max(1.5, r / 5));
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    cr->move_to(cx - r * 0.45, cy + r * 0.02);
    cr->line_to(cx - r * 0.1, cy + r * 0.36);
    cr->line_to(cx + r * 0.5, cy - r * 0.3);
    cr->stroke();
  } else {
    // The radius is reduced by half the line so the stroke's outer edge meets r: with r = 8 the
    // line is 1.5 and the arc 7.25.
    const double line = std::max(1.5, r / 6);
    cr->arc(cx, cy, r - line / 2, 0, 2 * M_PI);
    setColour(cr, ZQColors::getColor("subtitleText"));
    cr->set_line_width(line);
    cr->stroke();
  }
  cr->restore();
}

}  // namespace moravin
