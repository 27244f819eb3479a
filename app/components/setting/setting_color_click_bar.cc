#include "components/setting/setting_color_click_bar.h"

#include <gtkmm/drawingarea.h>

#include <cmath>

#include "components/setting/setting_arrow.h"
#include "init/constants.h"
#include "res/theme/zq_text_styles.h"

namespace moravin {

namespace {

int s(double v) { return static_cast<int>(std::lround(v * scaleFactor)); }

class Swatch final : public Gtk::DrawingArea {
 public:
  explicit Swatch(Color c) : color_(c) {
    set_size_request(s(20), s(20));
    set_valign(Gtk::ALIGN_CENTER);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const double r = std::min(5 * scaleFactor, std::min(w, h) / 2);
    cr->begin_new_path();
    cr->arc(w - r, r, r, -M_PI / 2, 0);
    cr->arc(w - r, h - r, r, 0, M_PI / 2);
    cr->arc(r, h - r, r, M_PI / 2, M_PI);
    cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
    cr->set_source_rgba(color_.red() / 255.0, color_.green() / 255.0, color_.blue() / 255.0, color_.opacity());
    cr->fill();
    return true;
  }

 private:
  Color color_;
};

}  // namespace

SettingColorClickBar::SettingColorClickBar(Options o) : SettingBar(o.shape), color_(o.color) {
  button_.get_style_context()->add_class("moravin-setting-button");
  button_.set_relief(Gtk::RELIEF_NONE);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  row->set_margin_start(s(16));
  TextStyle style = ZQTextStyles::textLeadNormal_Powerful18();
  style.fontSize = 14;
  style.height = 1.4;
  auto* title = Gtk::make_managed<FittedLabel>(o.title, style, /*centred=*/false);
  title->setMinFontSize(12);
  title->set_margin_top(s(15));
  title->set_margin_bottom(s(15));
  row->pack_start(*title, true, true);
  row->pack_start(*Gtk::make_managed<Swatch>(o.color), false, false);
  row->pack_start(*Gtk::make_managed<SettingArrow>(s(18)), false, false);
  auto* gap = Gtk::make_managed<Gtk::Box>();
  gap->set_size_request(8, -1);
  row->pack_start(*gap, false, false);
  button_.add(*row);
  button_.set_sensitive(static_cast<bool>(o.onTap));
  button_.signal_clicked().connect([onTap = std::move(o.onTap)] {
    if (onTap) onTap();
  });
  pack_start(button_, true, true);
}

}  // namespace moravin
