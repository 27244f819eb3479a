// One swatch of a colour palette: a circle (text colours) or a rounded square (background
// colours) filled with its colour, optionally showing a picture (the default and custom
// entries), and a check mark instead of the picture while it is the chosen colour. Takes
// focus; a click, Enter or Space picks it. UI thread.
#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/button.h>

#include <functional>
#include <optional>
#include <string>

#include "utils/color.h"

namespace moravin {

class ColorSwatch final : public Gtk::Button {
 public:
  struct Options {
    bool square = false;
    double radius = 5;           // corner radius of a square swatch
    int side = 30;               // the swatch itself
    int margin = 10;             // around it on every side
    bool marginTaps = true;      // false: only the swatch takes clicks, its margin is the panel's
    std::optional<Color> fill;   // none: transparent
    std::string fillKey;         // a theme colour key read at each draw (wins over `fill`)
    std::string image;           // image key shown when not chosen
  };
  ColorSwatch(Options options, std::function<void()> onPick);
  void setChosen(bool chosen, Color checkColor);
  [[nodiscard]] bool chosen() const { return chosen_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Options options_;
  bool chosen_ = false;
  Color check_;
  Glib::RefPtr<Gdk::Pixbuf> picture_;
};

}  // namespace moravin
