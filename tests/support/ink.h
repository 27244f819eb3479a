// How light a picture is drawn: the mean brightness of its ink, for tests that check a
// picture stays readable on a dark or a light background.
#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/image.h>

namespace moravin::test {

// The mean brightness (0 black .. 1 white) of the pixels at least half opaque, -1 for no
// picture, no alpha channel or nothing opaque.
inline double inkBrightness(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf) {
  if (!pixbuf || pixbuf->get_n_channels() != 4) return -1;
  double sum = 0;
  int count = 0;
  for (int y = 0; y < pixbuf->get_height(); ++y) {
    const guint8* row = pixbuf->get_pixels() + y * pixbuf->get_rowstride();
    for (int x = 0; x < pixbuf->get_width(); ++x) {
      const guint8* p = row + x * 4;
      if (p[3] < 128) continue;
      sum += (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 255;
      ++count;
    }
  }
  return count > 0 ? sum / count : -1;
}

inline double inkBrightness(Gtk::Image& image) { return inkBrightness(image.get_pixbuf()); }

}  // namespace moravin::test
