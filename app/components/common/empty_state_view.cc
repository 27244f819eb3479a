#include "components/common/empty_state_view.h"

#include <algorithm>

#include "res/language/language_service.h"
#include "res/theme/theme_service.h"

namespace moravin {

EmptyStateView::EmptyStateView() : group_(Gtk::ORIENTATION_VERTICAL) {
  set_hexpand(true);
  set_vexpand(true);
  add(space_);
  add_overlay(group_);
  // Placed here rather than by expanding gaps: GTK shares free height equally, and a
  // size request set from the allocation would keep the view from shrinking again.
  signal_get_child_position().connect(
      [this](Gtk::Widget* child, Gdk::Rectangle& allocation) {
        if (child != &group_) return false;
        int minW = 0, natW = 0, minH = 0, natH = 0;
        group_.get_preferred_width(minW, natW);
        group_.get_preferred_height_for_width(std::min(natW, get_allocated_width()), minH, natH);
        const int w = std::min(natW, get_allocated_width());
        allocation = Gdk::Rectangle((get_allocated_width() - w) / 2, groupTop(get_allocated_height() - natH), w, natH);
        return true;
      },
      false);
}

void EmptyStateView::follow(std::function<void()> refresh) {
  refresh_ = std::move(refresh);
  refresh_();
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] { refresh_(); }));
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect([this] { refresh_(); }));
}

}  // namespace moravin
