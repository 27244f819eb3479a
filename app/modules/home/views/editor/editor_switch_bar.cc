#include "modules/home/views/editor/editor_switch_bar.h"

#include "components/button/fitted_label.h"
#include "init/constants.h"
#include "modules/home/views/editor/editor_click_bar.h"
#include "modules/home/views/editor/editor_style.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"

namespace moravin {

EditorSwitchBar::EditorSwitchBar(const std::string& title, bool value, std::function<void(bool)> onChanged,
                                 Gtk::Widget* icon)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
  EditorStyle::install();
  set_size_request(-1, scaledPx(EditorClickBar::kHeight));
  if (icon) {
    icon->set_margin_start(scaledPx(12));
    icon->set_margin_end(scaledPx(6));
    pack_start(*icon, false, false);
  }
  // Shrinks before it cuts: the switch's title competes with the switch for the width.
  TextStyle style = ZQTextStyles::textMain14();
  style.fontSize = 14;
  style.color = ZQColors::getColor("textPowerful");
  pack_start(*Gtk::make_managed<FittedLabel>(title, style, /*centred=*/false), true, true);
  switch_.set_active(value);
  switch_.set_valign(Gtk::ALIGN_CENTER);
  switch_.set_margin_end(scaledPx(10));
  // The row shows what the caller passed: a toggle is reported and put back until the
  // caller rebuilds with the new value.
  switch_.property_active().signal_changed().connect([this, onChanged, value] {
    const bool now = switch_.get_active();
    if (now == value) return;
    switch_.set_active(value);
    if (onChanged) onChanged(now);
  });
  pack_end(switch_, false, false);
  show_all();
}

}  // namespace moravin
