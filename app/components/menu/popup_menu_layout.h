// The popup menu's geometry and timing without a display: where a button's menu opens,
// how wide its card is, where the card lands inside the window, and the staggered entrance
// (card opacity, growth, one fade interval per item) over the route's animation value.
#pragma once

namespace moravin {

// A rectangle by its distances from the overlay's left, top, right and bottom edges.
struct RelativeRect {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const RelativeRect&) const = default;
};

struct MenuPoint {
  double x = 0, y = 0;
  bool operator==(const MenuPoint&) const = default;
};

struct MenuInsets {
  double left = 0, top = 0, right = 0, bottom = 0;
};

class PopupMenuLayout final {
 public:
  PopupMenuLayout() = delete;
  static constexpr double kScreenMargin = 8;
  static constexpr double kWidthStep = 56;

  // From the button's top-left corner (bx, by) and size in overlay coordinates and the
  // caller's offset: A = top-left + offset, B = bottom-right + offset.
  [[nodiscard]] static RelativeRect buttonPosition(double bx, double by, double bw, double bh, double offsetX,
                                                   double offsetY, double overlayW, double overlayH);
  // The card's width: its natural width rounded up to a multiple of 56, then held in
  // [minWidth, maxWidth].
  [[nodiscard]] static double cardWidth(double natural, double minWidth, double maxWidth);
  // The card's top-left corner for a card of cw x ch in an overlay of ow x oh.
  [[nodiscard]] static MenuPoint place(const RelativeRect& position, double ow, double oh, double cw, double ch,
                                       const MenuInsets& padding = {}, bool rightToLeft = false);

  // Entrance over the animation value t (0..1) for n items.
  [[nodiscard]] static double unit(int n) { return 1.0 / (n + 1.5); }
  // Item i fades in over [start, end].
  [[nodiscard]] static double itemStart(int i, int n) { return (i + 1) * unit(n); }
  [[nodiscard]] static double itemEnd(int i, int n);
  [[nodiscard]] static double itemOpacity(int i, int n, double t);
  [[nodiscard]] static double cardOpacity(double t);
  [[nodiscard]] static double widthFactor(int n, double t);
  [[nodiscard]] static double heightFactor(int n, double t);
  // On the way out the value stays whole for the first third of the closing time, then the
  // entrance runs backwards: `closing` runs from 1 down to 0.
  [[nodiscard]] static double closingValue(double closing);

 private:
  [[nodiscard]] static double interval(double begin, double end, double t);
};

}  // namespace moravin
