// The Home tab of the main window until the home screen has its own title bar and pager:
// a caption bar (drag area and window buttons) above the grid page of today (offset 0),
// loaded again whenever the calendar settings, day items, events or the sub-account
// change. UI thread.
#pragma once

#include <gtkmm/box.h>

#include "framework/lifetime.h"

namespace moravin {

class ZIDeviviraPage;

class ZIDeviviraHomeTab final : public Gtk::Box {
 public:
  ZIDeviviraHomeTab();
  ~ZIDeviviraHomeTab() override;

  // Installs the tab factory of the main window: tab 0 becomes this tab, the others stay
  // empty. Call once at start-up, before the main page is built.
  static void registerHomeTab();

  [[nodiscard]] ZIDeviviraPage& page() { return *page_; }

 private:
  void closeWindow();

  ZIDeviviraPage* page_ = nullptr;  // managed child
  Lifetime lifetime_;
};

}  // namespace moravin
