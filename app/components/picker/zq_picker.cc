/*
 * Packs a button into a box and, on open(), hands the caller's content to FlyoutLayer in an event
 * box placed against that button. layer_ says whether the flyout is up: open() sets it and the
 * layer's close callback zeroes it. close() itself changes no state; it goes through DialogHost
 * and leaves the clean-up to that callback.
 */
#include "components/picker/zq_picker.h"

#include <glibmm/main.h>
#include <gtkmm/eventbox.h>

#include "components/picker/flyout_layer.h"
#include "components/picker/model/flyout_placement.h"
#include "components/picker/picker_list_column.h"
#include "components/picker/picker_style.h"
#include "init/constants.h"

namespace moravin {

ZQPicker::ZQPicker(Gtk::Widget* button, ContentBuilder contentBuilder)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), button_(button), contentBuilder_(std::move(contentBuilder)) {
  PickerStyle::ensureInstalled();
  if (button_) pack_start(*button_, false, false);
}

ZQPicker::~ZQPicker() {
  if (layer_ != 0) {
    if (DialogHost* h = DialogHost::root()) h->close(layer_);
  }
}

void ZQPicker::close() {
  if (layer_ != 0) DialogHost::closeLater(layer_);
}

void ZQPicker::open(std::function<void()> onClosed) {
  // A call while the flyout is up, or without a button, returns here and drops its onClosed.
  if (layer_ != 0 || !button_) return;
  auto* box = Gtk::make_managed<Gtk::EventBox>();
  box->get_style_context()->add_class("moravin-flyout");
  box->get_style_context()->add_class("normalBoxShadow");
  Gtk::Widget* content = contentBuilder_([this] { close(); });
  if (content) box->add(*content);
  flyout_ = box;
  Gtk::Widget* anchor = button_;
  layer_ = FlyoutLayer::open(
      *anchor, box,
      [anchor](int x, int y, int layerWidth, int layerHeight) {
        const FlyoutRect r = FlyoutPlacement::place(x, y, anchor->get_allocated_width(), layerWidth, layerHeight,
                                                    layerWidth, scaleFactor);
        return FlyoutLayer::Box{static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.width),
                                static_cast<int>(r.height)};
      },
      nullptr,
      [this, onClosed = std::move(onClosed)](std::any) {
        // Both members are cleared before onClosed runs, so that callback already sees isOpen() as
        // false and may open the flyout again.
        layer_ = 0;
        flyout_ = nullptr;
        if (button_) button_->grab_focus();  // the focus returns to the button
        if (onClosed) onClosed();
      },
      "flyout");
  if (layer_ == 0) return;
  // The focus enters the first list column.
  Glib::signal_idle().connect_once(sigc::track_obj(
      [this] {
        // The flyout can close before the idle call comes, which leaves flyout_ null.
        if (!flyout_) return;
        // Breadth first: children join the end of the queue, so the shallowest column wins, and
        // the earlier child among equals.
        std::vector<Gtk::Widget*> stack{flyout_};
        while (!stack.empty()) {
          Gtk::Widget* w = stack.front();
          stack.erase(stack.begin());
          if (auto* column = dynamic_cast<PickerListColumn*>(w)) {
            column->grab_focus();
            return;
          }
          if (auto* c = dynamic_cast<Gtk::Container*>(w)) {
            for (Gtk::Widget* child : c->get_children()) stack.push_back(child);
          }
        }
      },
      *this));
}

}  // namespace moravin
