// The day editor that a tapped grid cell opens inside its card. The editor's own screen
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
    // Run by a tap outside the card, before it closes; false (the save failed) keeps the
    // card open.
    std::function<bool()> saveData;
  };
  // Makes the editor of a "yyyy-MM-dd" date.
  using Factory = std::function<Editor(const std::string& dateKey)>;

  ZIDeviviraEditorEntry() = delete;

  static void setFactory(Factory factory);
  // The installed editor for the date, or an empty card without a save step.
  [[nodiscard]] static Editor open(const std::string& dateKey);
};

}  // namespace moravin
