/*
 * Shows the chosen entry on a button face and runs the list as a flyout layer. popup() builds the
 * card and its rows and hands them to FlyoutLayer::open(), whose closed callback clears the layer
 * id and the widget pointers together. A row's activation goes to choose(), which asks for the
 * close, updates the face and queues report() for a later turn. Every change of the face's text
 * ends in refreshFace(), which alone decides what is shown.
 */
#include "components/picker/drop_down_button.h"

#include <glibmm/main.h>

#include <algorithm>
#include <cmath>

#include "components/common/widget_place_log.h"
#include "components/picker/flyout_layer.h"
#include "components/picker/picker_style.h"
#include "init/constants.h"

namespace moravin {

DropDownButton::DropDownButton(std::vector<std::string> entries, int selected, Options options)
    : entries_(std::move(entries)), selected_(selected), options_(options) {
  PickerStyle::ensureInstalled();
  get_style_context()->add_class("moravin-dropdown-face");
  set_relief(Gtk::RELIEF_NONE);
  set_can_focus(true);
  set_size_request(options_.minWidth, options_.minHeight);
  faceLabel_.get_style_context()->add_class(options_.faceTextClass);
  faceLabel_.set_ellipsize(Pango::ELLIPSIZE_END);
  face_.set_halign(Gtk::ALIGN_CENTER);
  face_.pack_start(faceLabel_, false, false);
  face_.pack_start(chevron_, false, false);
  add(face_);
  face_.show_all();
  refreshFace();
}

DropDownButton::~DropDownButton() {
  // The layer's callbacks hold `this`, so an open list is closed right here and not on a later
  // turn as popdown() does.
  if (layer_ != 0) {
    if (DialogHost* h = DialogHost::root()) h->close(layer_);
  }
}

// The index is stored unchecked: refreshFace() shows an empty face for one outside the entries,
// and focusChosenRow() clamps it. The rows of a list already open keep their marks, which only
// buildRows() sets.
void DropDownButton::setSelected(int index) {
  selected_ = index;
  refreshFace();
}

void DropDownButton::setEntries(std::vector<std::string> entries, int selected) {
  // The entries go in first, since refreshFace() checks the new index against them.
  entries_ = std::move(entries);
  setSelected(selected);
}

// The text outranks the chosen entry from then on: later calls of setSelected() or setEntries()
// change the stored values but not the face.
void DropDownButton::setFaceText(std::string text) {
  faceText_ = std::move(text);
  refreshFace();
}

void DropDownButton::setFaceScale(double scale) {
  // A scale of 0.75 gives a chevron of 6 px. At 0.05 the 0.4 px would round to 0, so the lower
  // bound makes it 1; the gap below may become 0.
  const int size = std::max(1, static_cast<int>(std::lround(kChevronSize * scale)));
  chevron_.set_size_request(size, size);
  face_.set_spacing(static_cast<int>(std::lround(kChevronGap * scale)));
}

void DropDownButton::refreshFace() {
  if (faceText_) {
    faceLabel_.set_text(*faceText_);
    return;
  }
  // The size is cast to int so that a negative index compares as negative and simply counts as no
  // entry.
  const bool valid = selected_ >= 0 && selected_ < static_cast<int>(entries_.size());
  faceLabel_.set_text(valid ? entries_[static_cast<std::size_t>(selected_)] : std::string());
}

void DropDownButton::buildRows() {
  const int rowHeight = static_cast<int>(32 * scaleFactor);
  const int mark = static_cast<int>(18 * scaleFactor);
  // Rows are appended in entry order, so a row's index is its entry's index; choose() relies on
  // this.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const bool current = static_cast<int>(i) == selected_;
    auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    box->set_size_request(-1, rowHeight);
    auto* label = Gtk::make_managed<Gtk::Label>(entries_[i]);
    label->set_xalign(0);
    label->get_style_context()->add_class(options_.entryTextClass);
    label->get_style_context()->add_class(current ? "moravin-row-current" : "moravin-row-other");
    box->pack_start(*label, true, true);
    // The other rows get an empty mark of the same size, so that their labels end where the
    // current row's does.
    box->pack_end(*Gtk::make_managed<PickerMarks>(current ? PickerMarks::Kind::checkCircle : PickerMarks::Kind::empty,
                                                  mark),
                  false, false);
    row->add(*box);
    list_->append(*row);
  }
}

void DropDownButton::on_clicked() {
  if (is_sensitive()) popup();  // a disabled face never opens its list
}

void DropDownButton::popup() {
  // Without entries the clamp in focusChosenRow() would get an upper bound of -1, below its lower
  // one, which is undefined.
  if (isOpen() || entries_.empty()) return;
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  card->get_style_context()->add_class("moravin-dropdown-popover");
  scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // The placement below reads this natural height: that of the rows, until maxListHeight caps it
  // and the list scrolls.
  scroller_->set_propagate_natural_height(true);
  scroller_->set_max_content_height(options_.maxListHeight);
  list_ = Gtk::make_managed<Gtk::ListBox>();
  list_->get_style_context()->add_class("moravin-dropdown-list");
  list_->set_selection_mode(Gtk::SELECTION_NONE);
  list_->set_activate_on_single_click(true);
  list_->signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
    if (row) choose(row->get_index());
  });
  buildRows();
  WidgetPlaceLog::followChildren(*card, *list_, "dropdown entry");
  scroller_->add(*list_);
  card->pack_start(*scroller_, true, true);
  // Below the face, centred on it, at least as wide as the face.
  const int faceWidth = std::max(get_allocated_width(), options_.minWidth);
  const int faceHeight = get_allocated_height();
  layer_ = FlyoutLayer::open(
      *this, card,
      [faceWidth, faceHeight, this](int x, int y, int layerWidth, int layerHeight) {
        int natural = 0, minimum = 0;
        scroller_->get_preferred_height(minimum, natural);
        const int width = std::max(faceWidth, 120);
        FlyoutLayer::Box b;
        b.width = width;
        // A face 80 wide at x = 200 gets a list 120 wide with its left edge at 180. In a layer
        // only 250 wide that is pulled back to 130. The inner max keeps the clamp's bounds in
        // order when the layer is narrower than the list.
        b.left = std::clamp(x + (faceWidth - width) / 2, 0, std::max(0, layerWidth - width));
        b.top = y + faceHeight + 2;
        // The layer gives its content only its minimum height, one row of a scrolled list.
        b.height = natural;
        // Where the list would pass the bottom, or cover the control it must leave visible,
        // it opens above the face instead.
        bool covers = false;
        int kx = 0, ky = 0;
        if (keepClear_ != nullptr && keepClear_->get_mapped() &&
            keepClear_->translate_coordinates(*this, 0, 0, kx, ky)) {
          // The translated position is relative to the face; adding the face's own position brings
          // it into the layer's coordinates, where the box is.
          kx += x;
          ky += y;
          covers = ky < b.top + natural && ky + keepClear_->get_allocated_height() > b.top &&
                   kx < b.left + b.width && kx + keepClear_->get_allocated_width() > b.left;
        }
        // With y = 500, a face 36 high, a list of 200 and a layer of 700, the list would end at
        // 738, so it opens at 298. With y = 150 there is no room above (-52), and it stays below
        // even if it is cut off or covers the control.
        if ((b.top + natural > layerHeight || covers) && y - natural - 2 >= 0) b.top = y - natural - 2;
        return b;
      },
      [this] { grab_focus(); },  // back to the face after Escape or a click outside
      [this](std::any) {
        layer_ = 0;
        list_ = nullptr;
        scroller_ = nullptr;
      },
      "dropdown");
  if (layer_ == 0) return;
  // Deferred because focusChosenRow() reads the row's allocation, which is not there yet while the
  // layer is being opened.
  Glib::signal_idle().connect_once(sigc::mem_fun(*this, &DropDownButton::focusChosenRow));
}

void DropDownButton::focusChosenRow() {
  // The list may have closed again before this idle ran.
  if (!list_) return;
  // Keyboard focus on the chosen row, scrolled into view, so the arrows start from it.
  const int index = std::clamp(selected_, 0, static_cast<int>(entries_.size()) - 1);
  Gtk::ListBoxRow* row = list_->get_row_at_index(index);
  if (!row) return;
  row->grab_focus();
  const Gtk::Allocation a = row->get_allocation();
  auto adj = scroller_->get_vadjustment();
  // Centres the row: at y = 320, 32 high in a page of 320, the scroll position is 320 - 144 = 176.
  // The first row would give -144 and is held at the lower end.
  adj->set_value(std::clamp<double>(a.get_y() - (adj->get_page_size() - a.get_height()) / 2, adj->get_lower(),
                                    std::max(adj->get_lower(), adj->get_upper() - adj->get_page_size())));
}

void DropDownButton::popdown() {
  // layer_ keeps its value until the closed callback runs, so isOpen() can still be true right
  // after this call.
  if (layer_ != 0) DialogHost::closeLater(layer_);
}

// Works with the list closed too, as popdown() then does nothing. Choosing the entry that is
// already selected is reported as well.
void DropDownButton::choose(int index) {
  if (index < 0 || index >= static_cast<int>(entries_.size())) return;
  popdown();
  setSelected(index);
  grab_focus();
  // Reported on a later turn: the handler may rebuild the dialog that holds this button,
  // which must not happen inside the list's own activation. Dropped if the button goes.
  Glib::signal_idle().connect_once(sigc::bind(sigc::mem_fun(*this, &DropDownButton::report), index));
}

void DropDownButton::report(int index) {
  if (onChanged) onChanged(index);
}

}  // namespace moravin
