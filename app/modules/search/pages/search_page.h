// The search dialog: the query field and a close button above, and below on "bodyBg"
// either the empty state or the results (events, then day items) as cards. Every edit of
// the query searches again. A day card opens the day editor of its date; an event card
// opens the editor of its kind, or only warns in a read-only sub-account. Registers the
// SearchController while it lives (or uses the one registered) and removes the one it
// registered when it goes. Follows a theme or language switch while open. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/lifetime.h"
#include "modules/home/pages/editor_event_opener.h"
#include "services/calendar/usermodel/event_table.h"
#include "services/calendar/usermodel/item_table.h"

namespace moravin {

class SearchController;
class SearchResultList;

class SearchPage final : public Gtk::Box {
 public:
  // Where the cards lead; an empty member takes the application's own opener.
  struct Openers {
    std::function<void(const std::string& date)> day;  // the day editor of a "yyyy-MM-dd" date
    std::function<void(EEventType kind, EditorEventParams params)> event;
  };

  explicit SearchPage(Openers openers = {});
  ~SearchPage() override;

  [[nodiscard]] SearchController& controller() { return *controller_; }
  [[nodiscard]] SearchResultList& results() { return *list_; }
  // "empty" or "list".
  [[nodiscard]] std::string shownState() const { return states_.get_visible_child_name(); }

  void onItemTap(const std::shared_ptr<ItemTable>& item);
  void onEventTap(const std::shared_ptr<EventTable>& event);

 protected:
  void on_map() override;

 private:
  void buildTitle();
  void buildEmpty();
  // Cards for the controller's results; `keepOffset` for a redraw of the same search.
  void refresh(bool keepOffset);
  void close();
  bool onKey(GdkEventKey* event);
  bool typeInQuery(GdkEventKey* event);

  SearchController* controller_ = nullptr;  // registry-owned
  bool ownsController_ = false;
  Openers openers_;
  Gtk::Box title_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Stack states_;
  Gtk::Box empty_{Gtk::ORIENTATION_VERTICAL};
  SearchResultList* list_ = nullptr;  // managed, in states_
  std::string searchedQuery_;  // the query the cards were made for
  bool focused_ = false;
  Lifetime lifetime_;
};

}  // namespace moravin
