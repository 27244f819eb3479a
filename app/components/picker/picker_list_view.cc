/*
 * Shows a list of tappable rows above a pinned cancel and confirm row, and scrolls the list when
 * it would not fit the window. setRows() replaces the rows and calls fit(), which runs again on
 * each map because the window's height may not be known earlier. Taps reach the owner as a row
 * index, the same index that rowWidget() takes. Keyboard focus is tracked by that index too, so it
 * outlives a change of rows.
 */
#include "components/picker/picker_list_view.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/separator.h>
#include <gtkmm/window.h>

#include "components/picker/picker_style.h"
#include "init/constants.h"

namespace moravin {

namespace {


// One focusable row: a click or Space taps it. Enter on a row that ticks an entry presses
// the picker's confirm, its main button; on a row that is itself an action (the custom
// row) Enter taps it like Space.
class TapRow final : public Gtk::EventBox {
 public:
  TapRow(std::function<void()> onTap, std::function<void()> onEnter)
      : onTap_(std::move(onTap)), onEnter_(std::move(onEnter)) {
    set_can_focus(true);
    // Without a window of its own the row draws straight onto its parent, so on_draw() paints the
    // focus look itself.
    set_visible_window(false);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
    get_style_context()->add_class("moravin-list-row");
  }

 protected:
  bool on_button_press_event(GdkEventButton*) override {
    grab_focus();
    return true;
  }
  bool on_button_release_event(GdkEventButton* e) override {
    // Any button focuses the row on press, but only the primary one taps it, on release.
    if (e->button == 1 && onTap_) onTap_();
    return true;
  }
  bool on_key_press_event(GdkEventKey* e) override {
    const bool enter = e->keyval == GDK_KEY_Return || e->keyval == GDK_KEY_KP_Enter;
    if (e->keyval == GDK_KEY_space || enter) {
      // An empty onEnter_ makes Enter fall back to the tap.
      const auto& action = enter && onEnter_ ? onEnter_ : onTap_;
      if (action) action();
      return true;
    }
    return Gtk::EventBox::on_key_press_event(e);
  }
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    if (has_focus()) {
      get_style_context()->render_background(cr, 0, 0, get_allocated_width(), get_allocated_height());
      get_style_context()->render_focus(cr, 0, 0, get_allocated_width(), get_allocated_height());
    }
    // The base class draws the children, so it comes last and the text lies over the tint.
    return Gtk::EventBox::on_draw(cr);
  }

 private:
  std::function<void()> onTap_;
  std::function<void()> onEnter_;
};

}  // namespace

PickerListView::PickerListView(std::function<void(int)> onTap, std::function<void()> onCancel,
                               std::function<void()> onConfirm, int windowHeight)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), onTap_(std::move(onTap)), windowHeight_(windowHeight) {
  PickerStyle::ensureInstalled();
  set_margin_top(scaledPxTruncated(4));
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_propagate_natural_height(true);
  // Its natural width is that of its longest row: a card may grow to show every entry whole.
  scroller_.set_propagate_natural_width(true);
  scroller_.add(rowsBox_);
  pack_start(scroller_, true, true);
  footer_ = Gtk::make_managed<PickerFooter>(std::move(onCancel), std::move(onConfirm),
                                            PickerFooter::Options{scaledPxTruncated(60), scaledPxTruncated(22)});
  footer_->set_margin_start(scaledPxTruncated(10));
  footer_->set_margin_end(scaledPxTruncated(10));
  footer_->set_margin_top(scaledPxTruncated(10));
  footer_->set_margin_bottom(scaledPxTruncated(10));
  pack_end(*footer_, false, false);
  // A setRows() before the first show may have found no window height, so the fit is made again
  // here.
  signal_map().connect(sigc::mem_fun(*this, &PickerListView::fit));
  // The picker takes the keyboard as it shows: its first row holds the focus, so the arrows,
  // Space and Enter work at once instead of being dropped until a Tab brings them in.
  signal_map().connect([this] {
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    Gtk::Widget* focus = window ? window->get_focus() : nullptr;
    // Focus already inside the view, for example on a footer button, is left where it is.
    if (focus && focus->is_ancestor(*this)) return;
    if (Gtk::Widget* first = rowWidget(0)) first->grab_focus();
  });
}

void PickerListView::fit() {
  int windowHeight = windowHeight_;
  // A height given to the constructor wins; otherwise the toplevel's is used, if the view is in
  // one.
  if (windowHeight <= 0) {
    Gtk::Widget* top = get_toplevel();
    windowHeight = top && top->get_is_toplevel() ? top->get_allocated_height() : 0;
  }
  // GTK reports a height of 1 for a widget that has had no allocation yet.
  if (windowHeight <= 1) return;  // known once shown
  // Rows beyond the window's height less 92 scroll; the button row stays pinned below.
  const int rowHeight = scaledPxTruncated(30);
  const int room = windowHeight - scaledPxTruncated(92);
  // With a row height of 30 and a room of 300, ten counted rows just fit and eleven scroll. The
  // count is the caller's countedRows, which need not equal the number of rows.
  scrolls_ = countedRows_ * rowHeight > room;
  scroller_.set_policy(Gtk::POLICY_NEVER, scrolls_ ? Gtk::POLICY_AUTOMATIC : Gtk::POLICY_NEVER);
  // At least one row stays visible in a very low window; -1 lifts the limit when nothing scrolls.
  scroller_.set_min_content_height(scrolls_ ? std::max(rowHeight, room) : -1);
  scroller_.set_max_content_height(scrolls_ ? std::max(rowHeight, room) : -1);
}

Gtk::Widget* PickerListView::rowWidget(int index) {
  return index >= 0 && index < static_cast<int>(rowWidgets_.size()) ? rowWidgets_[static_cast<std::size_t>(index)]
                                                                     : nullptr;
}

void PickerListView::setRows(const std::vector<Row>& rows, int countedRows) {
  int focused = -1;
  for (std::size_t i = 0; i < rowWidgets_.size(); ++i) {
    // is_focus() is also true while the window itself is inactive, so the place is kept then too.
    if (rowWidgets_[i]->is_focus()) focused = static_cast<int>(i);
  }
  oldRows_.disposeChildren();
  // Cleared along with the old rows, as these plain pointers own nothing.
  rowWidgets_.clear();
  const int rowHeight = scaledPxTruncated(30);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Separators go between rows and are not added to rowWidgets_, so its indexes match those of
    // rows.
    if (i > 0) rowsBox_.pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), false, false);
    std::function<void()> onEnter;
    // The button is asked for when Enter is pressed, since the footer makes new ones on a language
    // switch.
    if (rows[i].marker) onEnter = [this] { footer_->confirmButton().clicked(); };
    auto* row = Gtk::make_managed<TapRow>([this, i] { onTap_(static_cast<int>(i)); }, std::move(onEnter));
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    box->set_size_request(-1, rowHeight);
    box->set_margin_start(scaledPxTruncated(15));
    box->set_margin_end(scaledPxTruncated(15));
    auto* label = Gtk::make_managed<Gtk::Label>(rows[i].text);
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->override_font(Pango::FontDescription("14"));
    label->get_style_context()->add_class(rows[i].selected ? "moravin-row-current" : "moravin-row-other");
    box->pack_start(*label, true, true);
    if (rows[i].marker) {
      box->pack_end(*Gtk::make_managed<PickerMarks>(
                        rows[i].selected ? PickerMarks::Kind::checkCircle : PickerMarks::Kind::radioCircle, scaledPxTruncated(18)),
                    false, false);
    }
    row->add(*box);
    rowsBox_.pack_start(*row, false, false);
    rowWidgets_.push_back(row);
  }
  countedRows_ = countedRows;
  fit();
  rowsBox_.show_all();
  // The same index gets the focus back; if no row had it, or the new list is too short,
  // rowWidget() gives null and the focus is not moved.
  if (Gtk::Widget* w = rowWidget(focused)) w->grab_focus();
}

}  // namespace moravin
