#include "components/setting/setting_switch_bar.h"

#include <cmath>

#include "init/constants.h"
#include "res/theme/zq_text_styles.h"

namespace moravin {

SettingSwitchBar::SettingSwitchBar(Options o) : SettingBar(o.shape), value_(o.value) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  row->set_margin_start(scaledPx(16));
  row->set_margin_end(scaledPx(10));
  TextStyle style = ZQTextStyles::textImportantNormal_Powerful16();
  style.fontSize = 14;
  style.height = 1.4;
  title_ = Gtk::make_managed<FittedLabel>(o.title, style, /*centred=*/false);
  title_->setMinFontSize(8);
  title_->set_margin_top(scaledPx(15));
  title_->set_margin_bottom(scaledPx(15));
  row->pack_start(*title_, true, true);
  switch_.get_style_context()->add_class("moravin-setting-switch");
  switch_.set_valign(Gtk::ALIGN_CENTER);
  switch_.set_active(o.value);
  switch_.set_state(o.value);
  switch_.set_sensitive(static_cast<bool>(o.onChanged));
  switch_.signal_state_set().connect(
      [this, onChanged = std::move(o.onChanged)](bool state) {
        if (resetting_) return false;
        if (state != value_ && onChanged) onChanged(state);
        // Back to the value given: a page that stored the change rebuilds this row
        // with it (on a later turn, so this handler has returned by then).
        lifetime_.idle([this] {
          resetting_ = true;
          switch_.set_active(value_);
          switch_.set_state(value_);
          resetting_ = false;
        });
        return true;
      },
      false);
  row->pack_start(switch_, false, false);
  pack_start(*row, true, true);
}

}  // namespace moravin
