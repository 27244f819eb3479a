// The context menu of the text fields: the entries the field offers for its selection and
// clipboard, in the field's order, as full-width rows (at least 48 x 36 scaled) at the
// primary anchor; each row runs the field's own action. Nothing to offer, no menu. The
// labels of the standard kinds are the toolkit's, in the interface language. UI thread.
#pragma once

#include <gtkmm/menu.h>

#include <vector>

#include "components/menu/text_menu_entry.h"
#include "components/menu/zq_desktop_text_selection_toolbar_button.h"

namespace moravin {

class ZQTextSelectionToolbar final {
 public:
  ZQTextSelectionToolbar(std::vector<TextMenuEntry> entries, TextMenuAnchors anchors)
      : entries_(std::move(entries)), anchors_(anchors) {}

  [[nodiscard]] const std::vector<TextMenuEntry>& entries() const { return entries_; }
  [[nodiscard]] const TextMenuAnchors& anchors() const { return anchors_; }

  // Pops the menu up over `field` at the primary anchor; null (and nothing shown) when
  // there are no entries. The menu deletes itself once closed.
  Gtk::Menu* build(Gtk::Widget& field) const;

  // One row per entry, in the entries' order.
  [[nodiscard]] static std::vector<ZQDesktopTextSelectionToolbarButton*> getAdaptiveButtons(
      const std::vector<TextMenuEntry>& entries);
  [[nodiscard]] static std::string getButtonLabel(const TextMenuEntry& entry);

 private:
  std::vector<TextMenuEntry> entries_;
  TextMenuAnchors anchors_;
};

}  // namespace moravin
