// The clients for other devices ("/multisync"): seven cards, each an icon tile in the
// card's accent colour, a title and a tip; the Windows and Linux cards add a row that
// copies the download site's address and says so in a toast. Reads only whether the theme
// is dark, and follows a theme or language switch. UI thread.
#pragma once

#include <gtkmm/button.h>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "framework/lifetime.h"
#include "modules/mine/views/setting_scroll_page.h"
#include "utils/color.h"

namespace moravin {

class MultiSyncPage final : public SettingScrollPage {
 public:
  struct Client {
    const char* titleKey;
    const char* tipKey;
    const char* imageKey;
    const char* copyKey;  // label of the copy row; null: no copy row
  };
  static const std::array<Client, 7> kClients;

  MultiSyncPage();
  // The accent of card `index` (the iPhone card's depends on the mode).
  [[nodiscard]] static Color accent(std::size_t index, bool dark);
  // The tint of card `index`'s image: the accent in dark mode for cards without a copy
  // row, else none.
  [[nodiscard]] static std::optional<Color> imageTint(std::size_t index, bool dark);
  // Puts the download address on the clipboard and shows the success toast.
  static void copyAddress();
  // The copy rows in card order (Windows, Linux).
  [[nodiscard]] const std::vector<Gtk::Button*>& copyRows() const { return copyRows_; }

 protected:
  void build() override;

 private:
  std::vector<Gtk::Button*> copyRows_;
  Lifetime lifetime_;
};

}  // namespace moravin
