/*
 * Builds the row once from its arguments: a button member holding a managed box with the label
 * and, for the chosen row, the check circle. Nothing here updates the look later, so a changed
 * choice needs newly built rows.
 */
#include "modules/mine/views/setting_check_row.h"

#include <cmath>

#include "components/picker/picker_marks.h"
#include "init/constants.h"

namespace moravin {

SettingCheckRow::SettingCheckRow(const std::string& title, bool chosen, std::function<void()> onTap,
                                 SettingShape shape)
    : SettingBar(shape), chosen_(chosen) {
  button_.get_style_context()->add_class("moravin-setting-button");
  button_.set_relief(Gtk::RELIEF_NONE);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  row->set_margin_start(scaledPx(16));
  row->set_margin_end(scaledPx(16));
  auto* label = Gtk::make_managed<Gtk::Label>(title);
  label->set_xalign(0);
  // A title too long for the row is cut with an ellipsis instead of widening it.
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  label->set_margin_top(scaledPx(15));
  label->set_margin_bottom(scaledPx(15));
  label->get_style_context()->add_class(chosen ? "textNormalMid_Powerful14" : "textNormalMid_Weak14");
  row->pack_start(*label, true, true);
  if (chosen) row->pack_end(*Gtk::make_managed<PickerMarks>(PickerMarks::Kind::checkCircle, scaledPx(18)), false, false);
  button_.add(*row);
  button_.signal_clicked().connect([onTap = std::move(onTap)] {
    // An empty std::function throws when called, so a row without a handler ignores the click.
    if (onTap) onTap();
  });
  pack_start(button_, true, true);
}

}  // namespace moravin
