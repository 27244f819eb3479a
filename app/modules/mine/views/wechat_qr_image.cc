/*
 * Draws a picture fetched by address, stretched over the widget inside rounded corners. The
 * constructor takes the loader's in-memory copy if there is one, otherwise it starts a load whose
 * callback fills picture_ and asks for a redraw.
 */
#include "modules/mine/views/wechat_qr_image.h"

#include <gdkmm/general.h>

#include <algorithm>
#include <cmath>

#include "components/common/network_image_loader.h"
#include "init/constants.h"

namespace moravin {

WechatQrImage::WechatQrImage(const std::string& url, const std::map<std::string, std::string>& headers, int side,
                             NetworkImageLoader* loader) {
  set_name("wechat-qr");
  set_size_request(side, side);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  NetworkImageLoader& from = loader != nullptr ? *loader : NetworkImageLoader::instance();
  // A page rebuilt on a theme or language switch draws the picture it had at once.
  if (auto picture = from.inMemory(url, headers)) {
    picture_ = std::move(picture);
    state_ = State::loaded;
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  // The loader is captured by reference, so it must outlive the request. The picture goes to
  // remember before the alive check, so a page closed early does not waste the load.
  from.load(url, headers, [this, alive, &from, url, headers](Glib::RefPtr<Gdk::Pixbuf> picture) {
    from.remember(url, headers, picture);
    if (!alive.lock()) return;  // the page closed first
    picture_ = std::move(picture);
    state_ = picture_ ? State::loaded : State::failed;
    queue_draw();
  });
}

bool WechatQrImage::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!picture_) return true;  // empty while loading and after a failure
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  // Capped at half of each side so the corner arcs cannot overlap: at scaleFactor 1 a 10 by 10
  // area gets 5, not 8.
  const double r = std::min({8 * scaleFactor, w / 2, h / 2});
  cr->begin_new_sub_path();
  cr->arc(w - r, r, r, -M_PI / 2, 0);
  cr->arc(w - r, h - r, r, 0, M_PI / 2);
  cr->arc(r, h - r, r, M_PI / 2, M_PI);
  cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
  // Clipping before scaling keeps the corner radius independent of the picture's size.
  cr->clip();
  cr->scale(w / picture_->get_width(), h / picture_->get_height());
  Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
  cr->paint();
  return true;
}

}  // namespace moravin
