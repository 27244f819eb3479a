// The body shared by the reminder and countdown tabs: a grid of event cards in as many
// columns as the window width allows, in the card tabs' frame. A card opens the kind's
// editor; a long press turns on the edit mode, in which cards wiggle and carry a delete
// badge. UI thread.
#pragma once

#include <gtkmm/grid.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>

#include "modules/notify/controllers/event_tab_controller.h"
#include "modules/notify/pages/card_tab_page.h"

namespace moravin {

class EventTabPage : public CardTabPage {
 public:
  [[nodiscard]] EventTabController& controller() { return controller_; }
  // Tap on a card: the editor of its event on its next occurrence (nothing in edit mode).
  void onItemTap(const std::shared_ptr<EventTable>& event);
  // The add button: the editor for a new event today.
  void onAddNotify();
  // The delete badge: asks, then deletes.
  void onDelete(const std::shared_ptr<EventTable>& event);

  [[nodiscard]] Gtk::Grid& grid() { return grid_; }

 protected:
  EventTabPage(EventTabController& controller, const char* titleKey, const char* emptyKey, const char* emptyImage);
  // One card of the tab's kind.
  virtual Gtk::Widget* buildItem(const std::shared_ptr<EventTable>& event) = 0;
  bool fillBody(int columns) override;
  void onAdd() override { onAddNotify(); }

  EventTabController& controller_;

 private:
  Gtk::ScrolledWindow scroller_;
  Gtk::Grid grid_;
};

}  // namespace moravin
