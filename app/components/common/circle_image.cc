#include "components/common/circle_image.h"

#include <gdkmm/general.h>

#include <algorithm>
#include <cmath>

#include "components/common/network_image_loader.h"
#include "components/common/rounded_path.h"
#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_images.h"

namespace moravin {

namespace {

void setColor(const Cairo::RefPtr<Cairo::Context>& cr, Color c) {
  cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity());
}

// `picture` scaled to cover a side x side square, centred.
void paintCover(const Cairo::RefPtr<Cairo::Context>& cr, const Glib::RefPtr<Gdk::Pixbuf>& picture, double side) {
  const double scale = std::max(side / picture->get_width(), side / picture->get_height());
  cr->save();
  cr->translate((side - picture->get_width() * scale) / 2, (side - picture->get_height() * scale) / 2);
  cr->scale(scale, scale);
  Gdk::Cairo::set_source_pixbuf(cr, picture, 0, 0);
  cr->paint();
  cr->restore();
}

}  // namespace

CircleImage::CircleImage(CircleImageOptions options) : options_(std::move(options)) {
  const int side = static_cast<int>(std::lround(2 * options_.radius));
  set_size_request(side, side);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  // Without a window of its own, so that the shadows can be drawn beyond the box.
  set_has_window(false);
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect([this] { queue_draw(); }));
  if (options_.url.empty()) {  // nothing to load: the error picture at once
    state_ = State::failed;
    return;
  }
  NetworkImageLoader& loader = options_.loader ? *options_.loader : NetworkImageLoader::instance();
  // A picture decoded for the same address before is drawn at once (views rebuilt with
  // an unchanged address neither flash the grey disc nor read the file again).
  if (auto picture = loader.inMemory(options_.url, options_.headers)) {
    picture_ = std::move(picture);
    state_ = State::loaded;
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  loader.load(options_.url, options_.headers, [this, alive, &loader](Glib::RefPtr<Gdk::Pixbuf> picture) {
    if (!alive.lock()) return;  // the view is gone
    loader.remember(options_.url, options_.headers, picture);
    picture_ = std::move(picture);
    state_ = picture_ ? State::loaded : State::failed;
    queue_draw();
  });
}

double CircleImage::shadowReach() const {
  double reach = 0;
  for (const BoxShadow& s : options_.shadows) {
    reach = std::max(reach, s.blurRadius + std::max(0.0, s.spreadRadius) +
                                std::max(std::abs(s.offsetX), std::abs(s.offsetY)));
  }
  return std::ceil(reach);
}

void CircleImage::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::DrawingArea::on_size_allocate(allocation);
  if (const int reach = static_cast<int>(shadowReach()); reach > 0) {
    Gtk::Allocation clip(allocation.get_x() - reach, allocation.get_y() - reach,
                         allocation.get_width() + 2 * reach, allocation.get_height() + 2 * reach);
    set_clip(clip);
  }
}

// Each shadow as a stack of fills growing from (spread - blur / 2) to (spread + blur / 2)
// beyond the box, each adding an even share of the colour's alpha: full strength under
// the box, fading to nothing at the blur's outer edge.
void CircleImage::paintShadows(const Cairo::RefPtr<Cairo::Context>& cr, double corner) const {
  constexpr int kLayers = 8;
  const double side = 2 * options_.radius;
  for (const BoxShadow& s : options_.shadows) {
    const int layers = s.blurRadius > 0 ? kLayers : 1;
    const Color layer = s.color.withOpacity(s.color.opacity() / layers);
    for (int i = 0; i < layers; ++i) {
      const double spread = layers == 1 ? 0 : s.blurRadius * (0.5 - static_cast<double>(i) / (layers - 1));
      const double grow = std::max(s.spreadRadius + spread, 0.5 - options_.radius);  // never inside out
      RoundedPath::add(cr, s.offsetX - grow, s.offsetY - grow, side + 2 * grow, side + 2 * grow, corner + grow);
      setColor(cr, layer);
      cr->fill();
    }
  }
}

bool CircleImage::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double side = 2 * options_.radius;
  const double bw = options_.borderWidth;
  // Loaded pictures round by radius + 5, which on a square of 2 x radius is the circle too.
  const double corner = state_ == State::loaded ? options_.radius + 5 : options_.radius;
  if (state_ == State::loaded) paintShadows(cr, corner);
  RoundedPath::add(cr, 0, 0, side, side, corner);
  cr->save();
  cr->clip_preserve();
  if (state_ == State::loaded) {
    paintCover(cr, picture_, side);
  } else {
    setColor(cr, ZQColors::getColor("gray_200"));
    cr->fill_preserve();
    if (state_ == State::failed) {
      const int s = static_cast<int>(side);
      if (auto error = ZQImageLoader::render(ZQImages::getImgPath(options_.errorImageKey), s, s)) {
        // Stretched to fill the box.
        cr->save();
        cr->scale(side / error->get_width(), side / error->get_height());
        Gdk::Cairo::set_source_pixbuf(cr, error, 0, 0);
        cr->paint();
        cr->restore();
      }
    }
  }
  cr->restore();
  if (bw > 0) {
    RoundedPath::add(cr, bw / 2, bw / 2, side - bw, side - bw, corner - bw / 2);
    setColor(cr, options_.borderColor.value_or(Color(0xFFFFFFFFu)));
    cr->set_line_width(bw);
    cr->stroke();
  } else {
    cr->begin_new_path();
  }
  return true;
}

}  // namespace moravin
