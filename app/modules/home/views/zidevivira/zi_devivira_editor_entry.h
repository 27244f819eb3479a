// The day editor that a tapped grid cell, an agenda card or a search result opens inside
// its card. The editor's own screen
// installs a factory; until one is installed the card opens empty. UI thread.
#pragma once

#include <functional>
#include <string>

namespace Gtk {
class Widget;
}

namespace moravin {

class ZIDeviviraEditorEntry final {
 public:
  struct Editor {
    Gtk::Widget* widget = nullptr;       // managed; shown in the card
    // Run by a tap outside the card, before it closes; false keeps the card open (the save
    // failed, or the editor closes its card itself once its save is written).
    std::function<bool()> saveData;
  };
  // Makes the editor of a "yyyy-MM-dd" date.
  using Factory = std::function<Editor(const std::string& dateKey)>;

  ZIDeviviraEditorEntry() = delete;

  static void setFactory(Factory factory);
  static constexpr double kCardSize = 400;  // times scaleFactor
  static constexpr unsigned kCardBarrierArgb = 0x20000000;

  // The installed editor for the date, or an empty card without a save step.
  [[nodiscard]] static Editor open(const std::string& dateKey);
  // Shows the editor of the date as a centred 400 x 400 card; a click outside makes the
  // editor save, then closes the card.
  static void showCard(const std::string& dateKey);
};

}  // namespace moravin
