// The frame shared by the card tabs (notes, reminders, countdowns): caption strip with the
// window buttons, title bar (the title, or in edit mode only the close icon), the body the
// tab fills with its cards, the empty state, and the add button outside edit mode. The
// back key leaves the edit mode while the tab shows. The number of card columns follows
// the window width. Rebuilt on the controller's update, or when next shown if hidden
// then. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/overlay.h>

#include <functional>

#include "framework/lifetime.h"
#include "modules/notify/controllers/card_tab_controller.h"

namespace moravin {

class CardTabPage : public Gtk::Box {
 public:
  ~CardTabPage() override;

  // The back key: leaves the edit mode (consumed) or passes.
  bool onBackKey();
  void onItemLongPress();

  [[nodiscard]] int shownColumns() const { return columns_; }
  [[nodiscard]] bool showsEmpty() const { return emptyShown_; }

 protected:
  CardTabPage(CardTabController& controller, const char* titleKey, const char* emptyKey, const char* emptyImage);
  void on_map() override;
  // Puts the tab's cards into its body in `columns` columns; true when there is none.
  virtual bool fillBody(int columns) = 0;
  // The add button, after the edit mode was left.
  virtual void onAdd() = 0;
  // The widget that holds the cards (once, from the subclass's constructor).
  void setBody(Gtk::Widget& body);
  void rebuild();
  // Connections and timers that end with the page. A subclass whose connections reach its
  // own members clears it in its destructor, before those members go.
  [[nodiscard]] Lifetime& lifetime() { return lifetime_; }
  // Logs what the tab shows (debug level) once its layout is final and on the screen: a
  // rebuild, or a new column count asked for by the first layout at the window's width,
  // lays the cards out again a frame or more later. End-to-end runs click the cards and
  // the add button after it. The notes tab logs its first card's place before it.
  virtual void logSettled() const;
  // Shows the read-only warning when the data space takes no change.
  [[nodiscard]] static bool refused();
  // A card's delete: refused on a read-only data space, else `remove` runs once the
  // user confirmed.
  static void confirmDelete(std::function<void()> remove);

 private:
  void applyBackground();
  void closeWindow();
  // Logs the settled tab once the frame of its last layout is on the screen, unless a
  // rebuild or a new column count is still to come (which asks again).
  void settleLater();

  CardTabController& tab_;
  const char* titleKey_;
  const char* emptyKey_;
  const char* emptyImage_;
  Gtk::Box caption_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box title_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Overlay body_;
  Gtk::Widget* cards_ = nullptr;
  Gtk::Widget* add_ = nullptr;  // this build's add button, null in edit mode
  Glib::RefPtr<Gtk::CssProvider> background_;
  int columns_ = 0;
  bool emptyShown_ = false;
  bool stale_ = false;  // a rebuild asked for while not on screen, made when shown
  unsigned layouts_ = 0;  // rebuilds and size allocations so far, for settleLater
  bool settleWaiting_ = false;
  sigc::connection pending_;
  sigc::connection resize_;
  Lifetime lifetime_;
};

}  // namespace moravin
