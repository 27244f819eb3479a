/*
 * Lays out a picker's columns over a highlight bar and keeps them in step with the picker. The
 * constructor registers two callbacks with the picker, one to rebuild a column and one to move it
 * to a row, then creates the columns and the footer. A turned wheel reports to the picker, which
 * may answer through those callbacks. The picker is held by reference and has to outlive this
 * widget.
 */
#include "components/picker/picker_widget.h"

#include <gtkmm/grid.h>
#include <gtkmm/label.h>

#include "components/picker/picker_dialog_header.h"
#include "components/picker/picker_highlight.h"

#include <gtkmm/overlay.h>

namespace moravin {

PickerWidget::PickerWidget(Picker& picker, std::function<void()> onCancel, std::function<void()> onConfirm)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), picker_(picker) {
  picker_.makePicker();
  // `columns_` is still empty here. Until a column exists column(i) gives nullptr, and both
  // callbacks then do nothing.
  picker_.attach({[this](int i) { rebuildColumn(i); },
                  [this](int i, int row) {
                    if (PickerListColumn* c = column(i)) c->jumpTo(row);
                  }});
  pack_start(*Gtk::make_managed<PickerDialogHeader>(picker_.title(), 48, "textTitle18"), false, false);
  auto* area = Gtk::make_managed<Gtk::Overlay>();
  // The highlight is the overlay's main child, so the columns added later as an overlay are drawn
  // on top of it.
  area->add(*Gtk::make_managed<PickerHighlight>(PickerListColumn::kWheelRowHeight, 0));
  // Columns share the width 3 : 2 : 2 (the year's numbers are the longest): a grid of
  // equal cells, the year column spanning three and each other column two.
  auto* row = Gtk::make_managed<Gtk::Grid>();
  row->set_column_homogeneous(true);
  row->set_hexpand(true);
  int cell = 0;
  // Overlaid children do not size the overlay: the area itself is as high as a column.
  area->set_size_request(-1, static_cast<int>(picker_.height));
  PickerAdapter& adapter = picker_.adapter();
  for (int i = 0; i < picker_.columnCount(); ++i) {
    const int selected = picker_.selecteds[static_cast<std::size_t>(i)];
    auto* c = Gtk::make_managed<PickerListColumn>(adapter.lengthOf(i), false, selected, [this, i](int r) {
      // One adapter serves all columns, so it is told the column before each text is built. It
      // counts from one lower than this loop: column 0 is passed as -1.
      picker_.adapter().setColumn(i - 1);
      return picker_.adapter().buildItem(r);
    }, PickerListColumn::Align::centre, PickerListColumn::Kind::wheel);
    c->setCurrentRow(selected);
    c->set_size_request(adapter.isYearColumn(i) ? 90 : 60, -1);
    c->onChanged = [this, i](int r) { picker_.wheelChanged(i, r); };
    c->onActivate = [this] {
      // `footer_` is made after the columns, so it is looked up when the lambda runs. Going
      // through the button gives the same path as a mouse click.
      if (footer_) footer_->confirmButton().clicked();
    };
    // With the year first, it takes cells 0 to 2, the next column 3 and 4, the last 5 and 6: of
    // 700 px they get 300, 200 and 200.
    const int span = adapter.isYearColumn(i) ? 3 : 2;
    c->set_hexpand(true);
    c->set_vexpand(true);
    row->attach(*c, cell, 0, span, 1);
    cell += span;
    columns_.push_back(c);
  }
  area->add_overlay(*row);
  pack_start(*area, true, true);
  footer_ = Gtk::make_managed<PickerFooter>(std::move(onCancel), std::move(onConfirm),
                                            PickerFooter::Options{100, 32});
  footer_->get_style_context()->add_class("moravin-sheet-footer");
  footer_->set_margin_start(26);
  footer_->set_margin_end(26);
  footer_->set_margin_top(15);
  footer_->set_margin_bottom(20);
  pack_start(*footer_, false, false);
}

// The picker's callbacks hold `this`, so they must be removed before the widget is gone.
PickerWidget::~PickerWidget() { picker_.detach(); }

void PickerWidget::refreshRowTexts() {
  for (PickerListColumn* c : columns_) c->refreshRowTexts();
}

void PickerWidget::rebuildColumn(int i) {
  PickerListColumn* c = column(i);
  if (!c) return;
  const int n = picker_.adapter().lengthOf(i);
  // The new count comes before any jump, so that the target lies within the rows the column has.
  // If 31 rows shrink to 28 while row 30 is selected, 30 >= 28 and the target comes from
  // correctionTarget.
  c->setRowCount(n);
  const int selected = picker_.selecteds[static_cast<std::size_t>(i)];
  // A row past the (shorter) column comes back to the column's own last row.
  const int target = selected >= n ? picker_.correctionTarget(i, n) : selected;
  if (c->centredRow() != target) c->jumpTo(target);
  c->setCurrentRow(target);
  // Every column, not just `i`, takes its current row from the picker's selection as it stands
  // after the jump, so this loop has the last word over the target set above.
  for (std::size_t j = 0; j < columns_.size(); ++j) {
    columns_[j]->setCurrentRow(picker_.selecteds[j]);
  }
}

}  // namespace moravin
