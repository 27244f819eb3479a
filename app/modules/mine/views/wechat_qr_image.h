// The QR code of the WeChat reminder page: a square that stays empty while the picture
// loads or when it cannot be loaded, and shows it stretched to the square in a rounded
// frame once loaded. Pictures come through the network loader: a picture it still holds
// decoded is drawn at once, others come from its disk cache or the network. UI thread.
#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>

#include <map>
#include <memory>
#include <string>

namespace moravin {

class NetworkImageLoader;

class WechatQrImage final : public Gtk::DrawingArea {
 public:
  enum class State { loading, failed, loaded };
  // `side` in pixels; `loader` default: the application's.
  WechatQrImage(const std::string& url, const std::map<std::string, std::string>& headers, int side,
                NetworkImageLoader* loader = nullptr);
  [[nodiscard]] State state() const { return state_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  State state_ = State::loading;
  Glib::RefPtr<Gdk::Pixbuf> picture_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moravin
