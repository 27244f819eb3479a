// The history of a day item: a title bar with the delete button, the title and the close
// button, and below it the spinner while the versions load, the versions as cards (the
// text as it showed, its time) or the empty state. A click on a card restores it after a
// confirmation; delete empties the history after a confirmation. The page makes its
// controller when none is registered (the route's binding may have made one) and removes
// it when it goes. Follows a theme or language switch while open. UI thread.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <string>

#include "framework/lifetime.h"

namespace moravin {

class HistoryListController;

class HistoryListPage final : public Gtk::Box {
 public:
  // `uniqueId` empty: the route's "uniqueId". `onRecover` runs after a restore; `close`
  // closes the page with its result (true after a restore).
  HistoryListPage(std::string uniqueId = {}, std::function<void()> onRecover = nullptr,
                  std::function<void(bool)> close = nullptr);
  ~HistoryListPage() override;

  [[nodiscard]] HistoryListController& controller() { return *controller_; }
  // The confirmations; public for tests and the keyboard.
  void onItemTap(std::size_t index);
  void onDelete();

 private:
  void buildTitle();
  void refresh();
  void close(bool result);

  HistoryListController* controller_ = nullptr;
  std::function<void()> onRecover_;
  std::function<void(bool)> close_;
  Gtk::Box title_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL};
  Lifetime lifetime_;
};

}  // namespace moravin
