// The body shared by the reminder and countdown tabs: a grid of event cards in as many
// columns as the window width allows, in the card tabs' frame. A card opens the kind's
// editor; a long press turns on the edit mode, in which cards wiggle and carry a delete
// badge. The cards are made a few rows at a time, as the view nears them: a user with
// thousands of timed events would otherwise wait seconds on a frozen window when the tab
// is first shown. UI thread.
#pragma once

#include <gtkmm/grid.h>
#include <gtkmm/scrolledwindow.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "modules/notify/controllers/event_tab_controller.h"
#include "modules/notify/pages/card_tab_page.h"

namespace moravin {

class EventTabPage : public CardTabPage {
 public:
  // Rows of cards made in one main-loop turn (the first slice is made with the body).
  static constexpr int kSliceRows = 6;

  [[nodiscard]] EventTabController& controller() { return controller_; }
  // Tap on a card: the editor of its event on its next occurrence (nothing in edit mode).
  void onItemTap(const std::shared_ptr<EventTable>& event);
  // The add button: the editor for a new event today.
  void onAddNotify();
  // The delete badge: asks, then deletes.
  void onDelete(const std::shared_ptr<EventTable>& event);

  [[nodiscard]] Gtk::Grid& grid() { return grid_; }
  [[nodiscard]] Gtk::ScrolledWindow& scroller() { return scroller_; }
  // Cards made so far (of the controller's events when the body was last filled).
  [[nodiscard]] std::size_t builtCount() const { return built_; }

 protected:
  EventTabPage(EventTabController& controller, const char* titleKey, const char* emptyKey, const char* emptyImage);
  ~EventTabPage() override;
  // One card of the tab's kind.
  virtual Gtk::Widget* buildItem(const std::shared_ptr<EventTable>& event) = 0;
  bool fillBody(int columns) override;
  void on_map() override;
  void onAdd() override { onAddNotify(); }

  EventTabController& controller_;

 private:
  // Makes the next slice of cards.
  void buildSlice();
  // Makes cards until `count` (rounded up to whole rows) are made, or all are.
  void buildUntil(std::size_t count);
  // Asks for another slice on a later turn while less than a page of cards lies below the view.
  void scheduleSlice();

  Gtk::ScrolledWindow scroller_;
  Gtk::Grid grid_;
  // The events the cards show, taken when the body is filled: a later update rebuilds it.
  std::vector<std::shared_ptr<EventTable>> shown_;
  std::size_t built_ = 0;
  int columns_ = 1;
  sigc::connection slice_;
};

}  // namespace moravin
