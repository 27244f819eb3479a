#include "components/common/common_scroll_view.h"

#include <gtkmm/viewport.h>

namespace moravin {

CommonScrollView::CommonScrollView(Options options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), column_(Gtk::ORIENTATION_VERTICAL) {
  get_style_context()->add_class("common-scroll-view");
  column_.set_margin_start(static_cast<int>(options.padding.left));
  column_.set_margin_top(static_cast<int>(options.padding.top));
  column_.set_margin_end(static_cast<int>(options.padding.right));
  column_.set_margin_bottom(static_cast<int>(options.padding.bottom));
  // Maximum: the column takes all the height it may; minimum: only what its children need.
  column_.set_valign(options.mainAxisSize == MainAxisSize::max ? Gtk::ALIGN_FILL : Gtk::ALIGN_START);
  for (Gtk::Widget* child : options.children) {
    if (!child) continue;
    if (options.crossAxisAlignment == CrossAxisAlignment::start) child->set_halign(Gtk::ALIGN_START);
    if (options.crossAxisAlignment == CrossAxisAlignment::center) child->set_halign(Gtk::ALIGN_CENTER);
    column_.pack_start(*child, false, false);
  }
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // GTK's overshoot at the ends stands for the bounce.
  scroller_.set_kinetic_scrolling(true);
  scroller_.set_overlay_scrolling(true);
  scroller_.add(column_);
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroller_.get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
  if (options.header) pack_start(*options.header, false, false);
  pack_start(scroller_, true, true);
  // The footer sits below everything and never scrolls away.
  if (options.footer) pack_start(*options.footer, false, false);
  show_all();
}

}  // namespace moravin
