/*
 * Lays out a title and a drop-down whose marked entry and face text are set separately, so the
 * button can show a value that is not among the items.
 */
#include "components/setting/setting_drop_bar.h"

#include <algorithm>
#include <cmath>

#include "init/constants.h"

namespace moravin {

// Duplicates resolve to the earliest: "b" in {"a", "b", "b"} gives 1, and a text not in the list
// gives -1.
int SettingDropBar::firstEqual(const std::vector<std::string>& items, const std::string& value) {
  const auto it = std::find(items.begin(), items.end(), value);
  return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

SettingDropBar::SettingDropBar(Options o) : SettingBar(o.shape) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  row->set_margin_start(scaledPx(16));
  title_ = Gtk::make_managed<FittedLabel>(o.title, labelStyle(), /*centred=*/false);
  title_->setMinFontSize(7);
  title_->set_margin_top(scaledPx(15));
  title_->set_margin_bottom(scaledPx(15));
  row->pack_start(*title_, true, true);
  DropDownButton::Options d;
  d.minWidth = scaledPx(40);
  d.minHeight = scaledPx(36);
  d.faceTextClass = "textNormalSmall_Weak12";
  // An index from the caller wins over the text match, even when it is -1 for no mark.
  const int selected = o.selected.value_or(firstEqual(o.items, o.value));
  dropDown_ = Gtk::make_managed<DropDownButton>(o.items, selected, d);
  // The face shows the value itself, also when no entry is marked.
  dropDown_->setFaceText(o.value);
  dropDown_->set_halign(Gtk::ALIGN_END);
  dropDown_->set_valign(Gtk::ALIGN_CENTER);
  dropDown_->set_margin_end(scaledPx(3));
  dropDown_->set_sensitive(!o.disabled);
  dropDown_->onChanged = std::move(o.onChosen);
  row->pack_start(*dropDown_, o.valueFlex > 0, o.valueFlex > 0);
  auto* gap = Gtk::make_managed<Gtk::Box>();
  gap->set_size_request(10, -1);
  row->pack_start(*gap, false, false);
  pack_start(*row, true, true);
}

}  // namespace moravin
