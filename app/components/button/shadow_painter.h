// Paints the box shadows of a rounded box from blurred masks it keeps: a style sheet's
// box-shadow blurs its shadow again on every frame, which at device scale 2 costs more than
// the rest of a small dialog's frame. A mask is made again only when the box, a shadow's
// blur or spread, or the device scale changes. UI thread.
#pragma once

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <vector>

#include "res/theme/box_shadows.h"

namespace moravin {

class ShadowPainter final {
 public:
  // Paints `shadows` (first one lowest) of a box of `width` x `height` at the origin with
  // corners rounded by `radius`, into `cr` at its device scale.
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height, double radius,
             const std::vector<BoxShadow>& shadows);
  // How far the shadows reach past the box on each side (left, top, right, bottom).
  struct Reach {
    double left = 0, top = 0, right = 0, bottom = 0;
  };
  [[nodiscard]] static Reach reach(const std::vector<BoxShadow>& shadows);

 private:
  struct Mask {
    double width = 0, height = 0, radius = 0, blur = 0, spread = 0, scale = 0;
    Cairo::RefPtr<Cairo::ImageSurface> surface;  // alpha only, device scale set
  };
  const Mask& maskFor(double width, double height, double radius, double blur, double spread, double scale);

  std::vector<Mask> masks_;  // one per distinct shadow shape in use
};

}  // namespace moravin
