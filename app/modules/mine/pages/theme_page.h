// The theme settings ("/theme"): the mode card (auto, light, dark) and the eight theme
// colours, over a background that previews the theme's tint. A choice goes to the theme
// service, which rebuilds the interface; the page reads its marks anew then. UI thread.
#pragma once

#include <optional>

#include "framework/lifetime.h"
#include "modules/mine/views/setting_scroll_page.h"

namespace moravin {

class ThemePage final : public SettingScrollPage {
 public:
  ThemePage();
  // The marked mode row (0 auto, 1 light, 2 dark) and colour item (0..7, none for a
  // stored value outside 1..8), from what is stored.
  [[nodiscard]] static int selectedMode();
  [[nodiscard]] static std::optional<int> selectedColor();

 protected:
  void build() override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  double opacity_;
  Lifetime lifetime_;
};

}  // namespace moravin
