// A round picture from the network (the account's avatar): a grey disc with the border
// while it loads, the error picture in it when loading fails, the picture cover-fitted
// once loaded, with its shadows (drawn beyond the widget's box, which keeps the picture's
// size). Pictures come through the network loader's disk cache. UI thread.
#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/lifetime.h"
#include "res/theme/box_shadows.h"
#include "utils/color.h"

namespace moravin {

class NetworkImageLoader;

struct CircleImageOptions {
  std::string url;
  double radius = 20;
  std::optional<Color> borderColor;  // default white
  double borderWidth = 0;
  std::string errorImageKey = "defaultHeader";
  std::map<std::string, std::string> headers;  // e.g. "cookie"
  std::vector<BoxShadow> shadows;               // under the loaded picture, drawn outside the box
  NetworkImageLoader* loader = nullptr;         // default: the application's
};

class CircleImage final : public Gtk::DrawingArea {
 public:
  enum class State { loading, failed, loaded };
  explicit CircleImage(CircleImageOptions options);
  [[nodiscard]] State state() const { return state_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void paintShadows(const Cairo::RefPtr<Cairo::Context>& cr, double corner) const;
  [[nodiscard]] double shadowReach() const;  // how far the shadows reach beyond the box

  CircleImageOptions options_;
  State state_ = State::loading;
  Glib::RefPtr<Gdk::Pixbuf> picture_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  Lifetime lifetime_;
};

}  // namespace moravin
