// The base of the settings rows: a full-width row on the card colour ("cardBg", read at
// each draw so a theme switch shows at once) whose outer corners are rounded as its place
// in the card asks, with the shared row style installed. Holds no value: pages build rows
// anew with the current value. UI thread.
#pragma once

#include <gtkmm/box.h>

#include "res/theme/text_style.h"

namespace moravin {

// Which corners of a row are rounded: the first and last row of a card round their outer
// corners, a card's only row all four.
enum class SettingShape { square, top, bottom, single };

class SettingBar : public Gtk::Box {
 public:
  [[nodiscard]] SettingShape shape() const { return shape_; }
  // The shape of row `index` of a card of `count` rows.
  [[nodiscard]] static SettingShape shapeAt(std::size_t index, std::size_t count);
  // Label styles of the rows, at their sizes.
  [[nodiscard]] static TextStyle labelStyle();     // textNormalMid_Powerful14, line 1.4
  [[nodiscard]] static TextStyle valueStyle();     // textNormalSmall_Weak12, line 1.4
  static void ensureStyle();

 protected:
  explicit SettingBar(SettingShape shape);
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  SettingShape shape_;
};

}  // namespace moravin
