// A card of a settings page that is not made of rows: a vertical box painted in "cardBg"
// (read at each draw, so it follows a theme switch) with rounded corners. UI thread.
#pragma once

#include <gtkmm/box.h>

namespace moravin {

class SettingCard final : public Gtk::Box {
 public:
  SettingCard();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

}  // namespace moravin
