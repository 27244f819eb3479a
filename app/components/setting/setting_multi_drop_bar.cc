/*
 * Lays out an optional leading widget, a title and a button holding the value text with a chevron.
 * The labels and the button are members, while the boxes and the chevron are managed by their
 * containers. The row opens nothing itself: a press only passes the row to the caller's handler.
 */
#include "components/setting/setting_multi_drop_bar.h"

#include <cmath>

#include "components/picker/picker_marks.h"
#include "init/constants.h"

namespace moravin {

SettingMultiDropBar::SettingMultiDropBar(Options o) : SettingBar(o.shape) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  row->set_margin_start(scaledPx(12));
  if (o.leading) {
    o.leading->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*o.leading, false, false);
  }
  title_.set_text(o.title);
  title_.get_style_context()->add_class(o.titleClass ? o.titleClass : "textNormalMid_Powerful14");
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.set_xalign(0);
  // Without a leading widget the margins add up to 12 + 4 = 16, the start margin other settings
  // rows give their titles.
  title_.set_margin_start(o.leading ? scaledPx(6) : scaledPx(4));
  title_.set_margin_top(scaledPx(15));
  title_.set_margin_bottom(scaledPx(15));
  row->pack_start(title_, true, true);
  valueButton_.get_style_context()->add_class("moravin-setting-value");
  valueButton_.set_relief(Gtk::RELIEF_NONE);
  valueButton_.set_size_request(scaledPx(40), scaledPx(36));
  valueButton_.set_valign(Gtk::ALIGN_CENTER);
  valueButton_.set_halign(Gtk::ALIGN_END);
  valueButton_.set_margin_end(scaledPx(3));
  auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  value_.set_text(o.value);
  value_.get_style_context()->add_class("textNormalSmall_Weak12");
  value_.set_ellipsize(Pango::ELLIPSIZE_END);
  {
    // At most 140 x s wide: a longer summary is cut to about that many characters.
    int w = 0, h = 0;
    // Measured after the style class is added, as the class may change the font and so the width.
    value_.get_layout()->get_pixel_size(w, h);
    const auto chars = static_cast<int>(g_utf8_strlen(o.value.c_str(), -1));
    // Scales the character count by the allowed share of the width: 30 characters measuring 280
    // against a limit of 140 give 30 * 140 / 280 = 15. Characters are counted rather than bytes,
    // so multi-byte text is not granted too many. The test for chars and the lower bound of 1 keep
    // the limit positive.
    if (w > scaledPx(140) && chars > 0) value_.set_max_width_chars(std::max(1, chars * scaledPx(140) / w));
  }
  face->pack_start(value_, false, false);
  face->pack_start(*Gtk::make_managed<PickerMarks>(PickerMarks::Kind::chevron, 8), false, false);
  valueButton_.add(*face);
  // The handler may hold this because the button is a member and goes away with the row.
  valueButton_.signal_clicked().connect([this, onTap = std::move(o.onTap)] {
    if (onTap) onTap(*this);
  });
  row->pack_start(valueButton_, o.valueFlex > 0, o.valueFlex > 0);
  auto* gap = Gtk::make_managed<Gtk::Box>();
  gap->set_size_request(10, -1);
  row->pack_start(*gap, false, false);
  pack_start(*row, true, true);
}

}  // namespace moravin
