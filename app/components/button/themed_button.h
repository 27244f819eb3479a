// The base of the button family: a Gtk::Button drawn by its own style sheet (built from
// the theme's colours and rebuilt on every theme switch), with the keyboard habits of a
// desktop button: enabled buttons take Tab focus, show a focus ring and press on Enter or
// Space; a button without a tap action is insensitive and skipped. Round buttons add a
// short ripple from the point pressed. UI thread.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/lifetime.h"
#include "components/button/shadow_painter.h"
#include "res/theme/box_shadows.h"
#include "res/theme/focus_ring_style.h"
#include "utils/color.h"

namespace moravin {

// A point of a box: x and y from -1 (left, top) to 1 (right, bottom).
struct BoxAlignment {
  double x = 0;
  double y = 0;
  static constexpr BoxAlignment centerLeft() { return {-1, 0}; }
  static constexpr BoxAlignment centerRight() { return {1, 0}; }
  static constexpr BoxAlignment topLeft() { return {-1, -1}; }
  static constexpr BoxAlignment topRight() { return {1, -1}; }
  static constexpr BoxAlignment bottomLeft() { return {-1, 1}; }
  static constexpr BoxAlignment bottomRight() { return {1, 1}; }
  bool operator==(const BoxAlignment&) const = default;
};

struct Insets {
  double left = 0, top = 0, right = 0, bottom = 0;
  static constexpr Insets symmetric(double horizontal, double vertical) {
    return {horizontal, vertical, horizontal, vertical};
  }
  bool operator==(const Insets&) const = default;
};

class ThemedButton : public Gtk::Button {
 public:
  [[nodiscard]] bool enabled() const { return static_cast<bool>(onTap_); }
  // The style sheet in force (tests read the colours from it).
  [[nodiscard]] const std::string& styleSheet() const { return css_; }

  // CSS helpers for the subclasses.
  [[nodiscard]] static std::string px(double v);
  // "linear-gradient(<angle>deg, a, b, ...)" from `begin` to `end` over a width x height box.
  [[nodiscard]] static std::string gradient(const std::vector<Color>& colours, BoxAlignment begin, BoxAlignment end,
                                            double width, double height);

 protected:
  // `ripple`: draw the ripple of a press (round buttons).
  ThemedButton(std::function<void()> onTap, bool ripple = false);

  // The rules of this button; "button" is the button itself. Called again after a
  // theme switch, so defaults taken from the theme are read there.
  [[nodiscard]] virtual std::string css() const = 0;
  // The focus ring's corners follow the button's own, of this radius (scaled px); it lies
  // outside the button unless the button reaches the edge of what holds it.
  [[nodiscard]] virtual double ringRadius() const { return 0; }
  [[nodiscard]] virtual FocusRingStyle::Place ringPlace() const { return FocusRingStyle::Place::outside; }
  // Before css() on every restyle: takes what else follows the theme (tinted pictures).
  virtual void themeChanged() {}
  // Call at the end of the subclass's constructor.
  void restyle();
  // A box of exactly this size whatever its content asks for (a size <= 0 or infinite
  // leaves that side to the content and the parent).
  void setFixedSize(double width, double height);
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  // Shadows the button paints itself (from cached blurred masks) under its box, whose
  // corners are rounded by paintedShadowRadius; the button's drawing area grows to hold them.
  [[nodiscard]] virtual std::vector<BoxShadow> paintedShadows() const { return {}; }
  [[nodiscard]] virtual double paintedShadowRadius(double width, double height) const { return 0; }
  void on_size_allocate(Gtk::Allocation& allocation) override;
  // Corner radius the ripple is clipped to.
  void setRippleRadius(double radius) { rippleRadius_ = radius; }

  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* e) override;

 private:
  bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);

  std::function<void()> onTap_;
  int fixedWidth_ = -1;
  int fixedHeight_ = -1;
  Glib::RefPtr<Gtk::CssProvider> provider_;
  std::string css_;
  bool ripple_;
  double rippleRadius_ = 0;
  double rippleX_ = 0, rippleY_ = 0;
  double rippleProgress_ = -1;  // 0..1 while a ripple runs
  gint64 rippleStart_ = 0;
  guint tick_ = 0;
  ShadowPainter shadowPainter_;
  Lifetime lifetime_;
};

}  // namespace moravin
