/*
 * Paints soft box shadows by blurring an alpha mask once and stamping it in the shadow's colour.
 * For each visible shadow paint() asks maskFor(), which returns a kept mask or draws one and runs
 * boxPass() over its rows and columns. Colour and offset are applied only when painting, so
 * shadows differing in nothing else share a mask. reach() gives the room the shadows take up
 * beyond the box.
 */
#include "components/button/shadow_painter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "components/common/rounded_path.h"

namespace moravin {

namespace {

constexpr std::size_t kMaxMasks = 4;  // a button casts one or two shadows

// One box-blur pass of half-width `r` over `count` samples `step` apart, through `tmp`.
void boxPass(unsigned char* data, int count, int step, int r, std::vector<int>& tmp) {
  if (r <= 0 || count <= 0) return;
  // The pass writes in place, so the running sum needs a copy of the old samples.
  tmp.assign(static_cast<std::size_t>(count), 0);
  for (int i = 0; i < count; ++i) tmp[static_cast<std::size_t>(i)] = data[static_cast<std::ptrdiff_t>(i) * step];
  const int window = 2 * r + 1;
  int sum = 0;
  // Samples outside the row count as transparent.
  for (int i = 0; i <= r && i < count; ++i) sum += tmp[static_cast<std::size_t>(i)];
  for (int i = 0; i < count; ++i) {
    // Dividing by the full window at the ends too fades the edge: with r 1, samples 0, 90, 90
    // become 30, 60, 60.
    data[static_cast<std::ptrdiff_t>(i) * step] = static_cast<unsigned char>(sum / window);
    const int add = i + r + 1, drop = i - r;
    if (add < count) sum += tmp[static_cast<std::size_t>(add)];
    if (drop >= 0) sum -= tmp[static_cast<std::size_t>(drop)];
  }
}

}  // namespace

ShadowPainter::Reach ShadowPainter::reach(const std::vector<BoxShadow>& shadows) {
  Reach r;
  for (const BoxShadow& s : shadows) {
    // Blur 6, spread 0 and offsetY 2 ask for 4 above the box and 8 below it.
    const double out = s.blurRadius + s.spreadRadius;
    r.left = std::max(r.left, out - s.offsetX);
    r.right = std::max(r.right, out + s.offsetX);
    r.top = std::max(r.top, out - s.offsetY);
    r.bottom = std::max(r.bottom, out + s.offsetY);
  }
  return r;
}

// The returned reference holds only until the next mask is built, as erasing and adding can move
// the elements. paint() is done with it before it asks again.
const ShadowPainter::Mask& ShadowPainter::maskFor(double width, double height, double radius, double blur,
                                                  double spread, double scale) {
  for (const Mask& m : masks_) {
    if (m.width == width && m.height == height && m.radius == radius && m.blur == blur && m.spread == spread &&
        m.scale == scale) {
      return m;
    }
  }
  // Drops the mask built first, however recently it was used.
  if (masks_.size() >= kMaxMasks) masks_.erase(masks_.begin());
  Mask m{width, height, radius, blur, spread, scale, {}};
  const double margin = blur + spread;
  // Width 100, blur 6, spread 0 and scale 2 give 224 pixels. The lower bound of 1 keeps the size
  // positive when a negative spread outweighs the box.
  const int pw = std::max(1, static_cast<int>(std::ceil((width + 2 * margin) * scale)));
  const int ph = std::max(1, static_cast<int>(std::ceil((height + 2 * margin) * scale)));
  m.surface = Cairo::ImageSurface::create(Cairo::FORMAT_A8, pw, ph);
  {
    auto cr = Cairo::Context::create(m.surface);
    cr->scale(scale, scale);
    // The margin is blur + spread and the shape grows by spread on each side, so it starts at
    // blur.
    RoundedPath::add(cr, blur, blur, width + 2 * spread, height + 2 * spread, radius + spread);
    cr->set_source_rgba(0, 0, 0, 1);
    cr->fill();
  }
  m.surface->flush();
  // A blur radius spreads the edge over twice its length: a Gaussian of deviation blur / 2,
  // made of three box passes (the usual approximation).
  const double sigma = blur / 2 * scale;
  // Blur 6 at scale 1 has sigma 3: 5.64 rounds to 6 and halves to 3. Blur 1 comes out as 0, and
  // the edge stays hard.
  const int r = static_cast<int>(std::floor(sigma * 3 * std::sqrt(2 * M_PI) / 4 + 0.5) / 2);
  if (r > 0) {
    unsigned char* data = m.surface->get_data();
    const int stride = m.surface->get_stride();
    std::vector<int> tmp;
    for (int pass = 0; pass < 3; ++pass) {
      for (int y = 0; y < ph; ++y) boxPass(data + static_cast<std::ptrdiff_t>(y) * stride, pw, 1, r, tmp);
      // Columns step by the stride, not by pw, because cairo may pad its rows.
      for (int x = 0; x < pw; ++x) boxPass(data + x, ph, stride, r, tmp);
    }
  }
  m.surface->mark_dirty();
  // Set only after the drawing, which scaled its own context; the mask now measures in the box's
  // units when painted.
  cairo_surface_set_device_scale(m.surface->cobj(), scale, scale);
  masks_.push_back(std::move(m));
  return masks_.back();
}

void ShadowPainter::paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height, double radius,
                          const std::vector<BoxShadow>& shadows) {
  if (width <= 0 || height <= 0) return;
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(cr->get_target()->cobj(), &sx, &sy);
  for (const BoxShadow& s : shadows) {
    if (s.color.alpha() == 0) continue;
    // The larger device scale keeps the mask sharp on both axes.
    const Mask& m = maskFor(width, height, radius, s.blurRadius, s.spreadRadius, std::max(sx, sy));
    const double margin = s.blurRadius + s.spreadRadius;
    cr->save();
    cr->set_source_rgba(s.color.red() / 255.0, s.color.green() / 255.0, s.color.blue() / 255.0, s.color.opacity());
    // Puts the box inside the mask at the shadow's offset from the origin: blur 6, spread 0 and
    // offset (0, 2) start the mask at (-6, -4).
    cr->mask(m.surface, s.offsetX - margin, s.offsetY - margin);
    cr->restore();
  }
}

}  // namespace moravin
