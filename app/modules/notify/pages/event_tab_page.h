// The body shared by the reminder and countdown tabs: caption strip, title bar (the title,
// or in edit mode the close icon), a grid of cards in as many columns as the window width
// allows, the empty state, and the add button. A card opens the kind's editor; a long press
// turns on the edit mode, in which cards wiggle and carry a delete badge. Rebuilt on the
// controller's update. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/grid.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>

#include "framework/lifetime.h"
#include "modules/notify/controllers/event_tab_controller.h"

namespace moravin {

class EventTabPage : public Gtk::Box {
 public:
  ~EventTabPage() override;

  [[nodiscard]] EventTabController& controller() { return controller_; }
  // Tap on a card: the editor of its event on its next occurrence (nothing in edit mode).
  void onItemTap(const std::shared_ptr<EventTable>& event);
  // The add button: the editor for a new event today.
  void onAddNotify();
  void onItemLongPress();
  // The delete badge: asks, then deletes.
  void onDelete(const std::shared_ptr<EventTable>& event);
  // The back key: leaves the edit mode (consumed) or passes.
  bool onBackKey();

  [[nodiscard]] Gtk::Grid& grid() { return grid_; }
  [[nodiscard]] int shownColumns() const { return columns_; }
  [[nodiscard]] bool showsEmpty() const { return emptyShown_; }

 protected:
  EventTabPage(EventTabController& controller, const char* titleKey, const char* emptyKey, const char* emptyImage);
  // One card of the tab's kind.
  virtual Gtk::Widget* buildItem(const std::shared_ptr<EventTable>& event) = 0;
  void rebuild();

  EventTabController& controller_;

 private:
  [[nodiscard]] bool refused() const;
  void applyBackground();
  void closeWindow();

  const char* titleKey_;
  const char* emptyKey_;
  const char* emptyImage_;
  Gtk::Box caption_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box title_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Overlay body_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Grid grid_;
  Gtk::Box* addHolder_ = nullptr;
  Glib::RefPtr<Gtk::CssProvider> background_;
  int columns_ = 0;
  bool emptyShown_ = false;
  sigc::connection pending_;
  sigc::connection resize_;
  Lifetime lifetime_;
};

}  // namespace moravin
