// The body every settings page shares: a vertical scroll view of rounded cards of rows,
// rebuilt as a whole (rows read their values anew) whenever the page asks. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <vector>

namespace moravin {

class SettingScrollPage : public Gtk::ScrolledWindow {
 public:
  // Empties the page, builds it again through build() and shows it.
  void rebuild();

 protected:
  SettingScrollPage();
  // Adds the page's cards with addCard().
  virtual void build() = 0;
  // A card of `rows` (managed) stacked with hairline gaps, 10 x s from its neighbours;
  // `dimmed` rows (same length, may be empty) are drawn at half opacity.
  void addCard(const std::vector<Gtk::Widget*>& rows, const std::vector<bool>& dimmed = {});

 private:
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL};
};

}  // namespace moravin
