// The keyboard's focus ring as a user sees it: the window's pixels around a control read
// with and without the focus, and the pixels the focus changed by 3:1 or more. Shared by
// the UI tests of the rings.
#pragma once

#include <gtest/gtest.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "support/main_loop.h"

namespace moravin::test {

// WCAG contrast of two 0xRRGGBB pixels.
inline double contrastOf(guint32 a, guint32 b) {
  const auto lum = [](guint32 p) {
    const auto lin = [](int v) {
      const double c = v / 255.0;
      return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(p >> 16 & 0xFF) + 0.7152 * lin(p >> 8 & 0xFF) + 0.0722 * lin(p & 0xFF);
  };
  const double la = lum(a), lb = lum(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The window's pixels over a control and kMargin around it (clipped to the window).
inline constexpr int kMargin = 8;
struct Area {
  int x0 = 0, y0 = 0, width = 0, height = 0;  // of the capture, in the control's coordinates
  std::vector<guint32> pixels;
  [[nodiscard]] guint32 at(int x, int y) const { return pixels[static_cast<std::size_t>((y - y0) * width + x - x0)]; }
};

inline Area captureAround(Gtk::Window& window, Gtk::Widget& w) {
  window.get_window()->process_updates(true);
  gdk_display_sync(gdk_display_get_default());
  int wx = 0, wy = 0;
  w.translate_coordinates(window, 0, 0, wx, wy);
  const int left = std::max(0, wx - kMargin), top = std::max(0, wy - kMargin);
  const int right = std::min(window.get_allocated_width(), wx + w.get_allocated_width() + kMargin);
  const int bottom = std::min(window.get_allocated_height(), wy + w.get_allocated_height() + kMargin);
  Area area{left - wx, top - wy, right - left, bottom - top, {}};
  auto pixbuf = Gdk::Pixbuf::create(window.get_window(), left, top, area.width, area.height);
  if (!pixbuf) return area;
  for (int row = 0; row < pixbuf->get_height(); ++row) {
    const guint8* p = pixbuf->get_pixels() + static_cast<std::size_t>(row) * pixbuf->get_rowstride();
    for (int col = 0; col < pixbuf->get_width(); ++col, p += pixbuf->get_n_channels()) {
      area.pixels.push_back(static_cast<guint32>(p[0]) << 16 | static_cast<guint32>(p[1]) << 8 | p[2]);
    }
  }
  return area;
}

// The pixels once a changed state has been painted and its transitions have ended: the
// same on two frames in a row.
inline Area drawnAround(Gtk::Window& window, Gtk::Widget& w) {
  const auto clock = window.get_frame_clock();
  Area last;
  bool settled = false;
  EXPECT_TRUE(test::pumpUntil([&] {
    const gint64 frame = clock->get_frame_counter();
    w.queue_draw();
    if (!test::pumpUntil([&] { return clock->get_frame_counter() > frame; })) return false;
    Area now = captureAround(window, w);
    settled = !now.pixels.empty() && now.pixels == last.pixels;
    last = std::move(now);
    return settled;
  })) << "the control's pixels did not settle";
  return last;
}

// What the focus added around a control of w x h: the pixels it changed by 3:1 or more.
struct Ring {
  int strong = 0;
  bool left = false, right = false, top = false, bottom = false;  // seen beside each edge's middle
  bool squareCorner = false;  // a strong pixel in a corner of the ring's bounds
  std::vector<std::pair<int, int>> pixels;  // the strong ones, in the control's coordinates
};

inline Ring ringBetween(const Area& rest, const Area& focused, int w, int h) {
  Ring ring;
  if (rest.pixels.size() != focused.pixels.size() || rest.pixels.empty()) return ring;
  int minX = 1 << 20, minY = 1 << 20, maxX = -(1 << 20), maxY = -(1 << 20);
  std::vector<std::pair<int, int>> strong;
  for (int y = rest.y0; y < rest.y0 + rest.height; ++y) {
    for (int x = rest.x0; x < rest.x0 + rest.width; ++x) {
      if (contrastOf(rest.at(x, y), focused.at(x, y)) < 3.0) continue;
      strong.emplace_back(x, y);
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  }
  ring.strong = static_cast<int>(strong.size());
  for (const auto& [x, y] : strong) {
    const bool middleRows = y > h / 4 && y < h - h / 4;
    const bool middleColumns = x > w / 4 && x < w - w / 4;
    ring.left |= middleRows && x < 4;
    ring.right |= middleRows && x >= w - 4;
    ring.top |= middleColumns && y < 4;
    ring.bottom |= middleColumns && y >= h - 4;
    const bool cornerX = x <= minX + 1 || x >= maxX - 1;
    const bool cornerY = y <= minY + 1 || y >= maxY - 1;
    ring.squareCorner |= cornerX && cornerY;
  }
  ring.pixels = std::move(strong);
  return ring;
}

// Focuses `control` as the keyboard does (the window showing focus rings) and reports the
// ring it shows; `parking` holds the focus for the measure without it (none: no focus).
inline Ring ringOf(Gtk::Window& window, Gtk::Widget& control, Gtk::Widget* parking) {
  window.set_focus_visible(true);
  if (parking != nullptr) {
    parking->grab_focus();
  } else {
    window.unset_focus();
  }
  const Area rest = drawnAround(window, control);
  control.grab_focus();
  EXPECT_TRUE(control.has_focus());
  const Area focused = drawnAround(window, control);
  return ringBetween(rest, focused, control.get_allocated_width(), control.get_allocated_height());
}

}  // namespace moravin::test
