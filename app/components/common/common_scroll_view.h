// The standard page body: a column of content in a scroll view that springs back when
// pulled past either end, optionally with a fixed header above it and a fixed footer below
// it that stays visible while the content scrolls. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <vector>

#include "components/button/themed_button.h"

namespace moravin {

enum class MainAxisSize { max, min };
enum class CrossAxisAlignment { start, center, stretch };

struct CommonScrollViewOptions {
  std::vector<Gtk::Widget*> children;  // managed, top to bottom
  Insets padding;
  MainAxisSize mainAxisSize = MainAxisSize::max;
  CrossAxisAlignment crossAxisAlignment = CrossAxisAlignment::start;
  Gtk::Widget* header = nullptr;  // managed
  Gtk::Widget* footer = nullptr;  // managed
};

class CommonScrollView final : public Gtk::Box {
 public:
  using Options = CommonScrollViewOptions;
  explicit CommonScrollView(Options options);

  [[nodiscard]] Gtk::ScrolledWindow& scroller() { return scroller_; }
  [[nodiscard]] Gtk::Box& column() { return column_; }

 private:
  Gtk::ScrolledWindow scroller_;
  Gtk::Box column_;
};

}  // namespace moravin
