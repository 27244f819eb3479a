// The frame of the legal texts: a title bar (the title on a drag area, the close cross at
// the right) over one scrolling column of headings and paragraphs with gaps between them.
// Every text is a translation key looked up when built; a key without text in the current
// language keeps its place as an empty line. Rebuilt on a theme or language switch. UI
// thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/lifetime.h"
#include "framework/ui/widget_disposer.h"

namespace moravin {

class LegalTextPage : public Gtk::Box {
 public:
  enum class Style { heading, body };
  struct Item {
    std::string key;
    Style style = Style::body;
    double gapAfter = 0;  // logical px, scaled
  };

  // The labels of the column as built now, in order (tests read them).
  [[nodiscard]] const std::vector<Gtk::Label*>& labels() const { return labels_; }
  [[nodiscard]] const std::vector<Item>& items() const { return items_; }
  [[nodiscard]] Gtk::Widget* closeButton() const { return close_; }

 protected:
  // `close` closes the card; empty: the top page of the nearest navigator.
  LegalTextPage(std::string titleKey, std::function<std::vector<Item>()> items, std::function<void()> close);
  void rebuild();

 private:
  std::string titleKey_;
  std::function<std::vector<Item>()> makeItems_;
  std::function<void()> close_action_;
  std::vector<Item> items_;
  std::vector<Gtk::Label*> labels_;
  Gtk::Widget* close_ = nullptr;
  WidgetDisposer disposer_{*this};
  Lifetime lifetime_;
};

}  // namespace moravin
