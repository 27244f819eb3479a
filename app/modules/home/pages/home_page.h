// The home tab: a caption strip, the title row (month picker or today's date, sub-account
// button, sort, today, previous and next, cloud-sync button and home menu) and the
// two-page pager of the month pager and the agenda list, shown by the stored view mode.
// Page Up/Down and Home move as the buttons do, except while a dialog is open or a text
// field has the focus; the arrows move the focused pager's day. Registers the
// HomeController on creation, replacing one an earlier page left. UI thread.
#pragma once

#include <gdk/gdk.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <vector>

#include "framework/lifetime.h"

namespace Gtk {
class Widget;
}

namespace moravin {

class CalendarGridPage;
class CalendarListPage;
class HomeController;

class HomePage final : public Gtk::Box {
 public:
  HomePage();
  ~HomePage() override;

  // Installs the tab factory of the main window: tab 0 becomes this page.
  static void registerHomeTab();

  // The content of the search dialog, installed by its screen; until then the dialog
  // opens empty and closes with a tap outside.
  using DialogContent = std::function<Gtk::Widget*()>;
  static void setSearchPage(DialogContent content);

  void onSearch();
  // The sub-account card, the same card the account settings open.
  void onSubAccount();
  void onCalendarSetting();
  // The cloud button: a sync of everything with its banner, or the sign-in page.
  void onCloudPress();

  // Handles a key as the window hands it over; true when it moved something.
  bool onKey(guint keyval);

  [[nodiscard]] CalendarGridPage& gridPage() { return *grid_; }
  [[nodiscard]] CalendarListPage& listPage() { return *list_; }
  [[nodiscard]] Gtk::Box& titleRow() { return title_; }
  [[nodiscard]] Gtk::Stack& pager() { return pager_; }

 protected:
  void on_map() override;
  void on_unmap() override;

 private:
  void scheduleRebuild();
  void scheduleTitle();
  void rebuild();
  void rebuildTitle();
  // Takes the title row out of the page; it is deleted on a later turn.
  void retireTitle();
  void applyBackground();
  void previousPage();
  void nextPage();
  void today();
  void closeWindow();
  [[nodiscard]] bool keysBlocked() const;

  HomeController* controller_ = nullptr;  // registry-owned; null once a newer page replaced it
  Gtk::Box caption_;
  Gtk::Box title_;
  Gtk::Stack pager_;
  CalendarGridPage* grid_ = nullptr;
  CalendarListPage* list_ = nullptr;
  Glib::RefPtr<Gtk::CssProvider> background_;
  sigc::connection keys_;
  sigc::connection rebuildIdle_;
  std::vector<std::unique_ptr<Gtk::Widget>> retiredTitles_;
  sigc::connection retiredIdle_;
  Lifetime lifetime_;
};

}  // namespace moravin
