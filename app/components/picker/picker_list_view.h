// The list layout of the multi and reminder picker dialogs: rows 30 high (scaled) with
// hairlines between them, each a text at the left and a chosen/unchosen marker at the
// right, then the cancel/confirm row. The first row takes the focus as the list shows;
// Space toggles the focused row like a click, Enter confirms as the confirm button does (on
// the custom row, which is an action itself, Enter taps it). A list taller than the window
// scrolls while the buttons stay below it. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <string>
#include <vector>

#include "components/picker/picker_footer.h"
#include "framework/ui/widget_disposer.h"
#include "components/picker/picker_marks.h"

namespace moravin {

class PickerListView final : public Gtk::Box {
 public:
  struct Row {
    std::string text;
    bool selected = false;
    bool marker = true;  // false: a plain row without a marker (the custom row)
  };
  // `windowHeight`: the height the list must fit in, logical px; 0: the window's own
  // height once shown.
  PickerListView(std::function<void(int)> onTap, std::function<void()> onCancel, std::function<void()> onConfirm,
                 int windowHeight);

  // Shows `rows` (rebuilt each time); the focus stays on the row it was on.
  // `countedRows`: the rows that count for the fit (the custom row does not).
  void setRows(const std::vector<Row>& rows, int countedRows);
  [[nodiscard]] bool scrolls() const { return scrolls_; }
  [[nodiscard]] Gtk::Widget* rowWidget(int index);
  [[nodiscard]] PickerFooter& footer() { return *footer_; }

 private:
  std::function<void(int)> onTap_;
  void fit();
  int windowHeight_;
  int countedRows_ = 0;
  bool scrolls_ = false;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box rowsBox_{Gtk::ORIENTATION_VERTICAL};
  // Rows are replaced from a tap on one of them.
  WidgetDisposer oldRows_{rowsBox_};
  PickerFooter* footer_ = nullptr;
  std::vector<Gtk::Widget*> rowWidgets_;
};

}  // namespace moravin
