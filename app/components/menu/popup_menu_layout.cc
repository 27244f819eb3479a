/*
 * Pure arithmetic that turns a button's box into edge distances, a natural width into a card
 * width, and both into a corner kept off the window's edges. It also maps one animation value to
 * opacities and growth, through interval. Item and growth boundaries are multiples of unit(n), so
 * more items get shorter slices.
 */
#include "components/menu/popup_menu_layout.h"

#include <algorithm>
#include <cmath>

namespace moravin {

RelativeRect PopupMenuLayout::buttonPosition(double bx, double by, double bw, double bh, double offsetX,
                                             double offsetY, double overlayW, double overlayH) {
  const double ax = bx + offsetX, ay = by + offsetY;
  const double cx = bx + bw + offsetX, cy = by + bh + offsetY;
  // A 40-wide button at x 100 in an 800-wide overlay gives left 100 and right 660.
  return {ax, ay, overlayW - cx, overlayH - cy};
}

double PopupMenuLayout::cardWidth(double natural, double minWidth, double maxWidth) {
  const double stepped = std::ceil(natural / kWidthStep) * kWidthStep;
  // The inner max keeps clamp's bounds in order; if they cross, minWidth wins. A natural 100 steps
  // to 112.
  return std::clamp(stepped, minWidth, std::max(minWidth, maxWidth));
}

MenuPoint PopupMenuLayout::place(const RelativeRect& p, double ow, double oh, double cw, double ch,
                                 const MenuInsets& pad, bool rightToLeft) {
  double x = 0;
  if (p.left > p.right || (p.left == p.right && rightToLeft)) {
    x = ow - p.right - cw;  // nearer the right edge: the card's right edge on the position's
  } else {
    x = p.left;
  }
  double y = p.top;
  const double m = kScreenMargin;
  if (x < m + pad.left) {
    x = m + pad.left;
  } else if (x + cw > ow - m - pad.right) {
    x = ow - cw - m - pad.right;
  }
  if (y < m + pad.top) {
    y = m + pad.top;
  } else if (y + ch > oh - m - pad.bottom) {
    y = oh - ch - m - pad.bottom;
  }
  return {x, y};
}

double PopupMenuLayout::interval(double begin, double end, double t) {
  // An empty span becomes a step at end, which avoids dividing by zero.
  if (end <= begin) return t >= end ? 1.0 : 0.0;
  return std::clamp((t - begin) / (end - begin), 0.0, 1.0);
}

// For n = 3 the last item runs from 3/4.5 to 4.5/4.5, ending exactly with the animation.
double PopupMenuLayout::itemEnd(int i, int n) { return std::clamp(itemStart(i, n) + 1.5 * unit(n), 0.0, 1.0); }

double PopupMenuLayout::itemOpacity(int i, int n, double t) { return interval(itemStart(i, n), itemEnd(i, n), t); }

double PopupMenuLayout::cardOpacity(double t) { return interval(0, 1.0 / 3, t); }

double PopupMenuLayout::widthFactor(int n, double t) { return interval(0, unit(n), t); }

double PopupMenuLayout::heightFactor(int n, double t) { return interval(0, n * unit(n), t); }

// At closing 0.5 this gives 0.75.
double PopupMenuLayout::closingValue(double closing) { return std::min(1.0, closing / (2.0 / 3)); }

}  // namespace moravin
