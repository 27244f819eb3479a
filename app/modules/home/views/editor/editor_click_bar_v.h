// The two-line cell of the start and end dates: a value line (a drop-down date picker, or
// a text whose click reports no date) above a title line (plain, or a face opening a menu).
// Stateless: it shows what it is given; every action goes back through the callbacks.
// UI thread.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "modules/home/views/editor/editor_click_bar.h"
#include "utils/date_util/clock.h"
#include "utils/date_util/date_time.h"

namespace moravin {

class ZQDatePicker;

struct EditorClickBarVOptions {
  std::string title;
  std::optional<DateTime> date;  // shown by the date picker
  std::string value;             // shown when isDatePicker is off
  bool isDatePicker = false;
  bool hasMenu = false;
  std::vector<EditorMenuEntry> items;
  std::function<void(std::optional<DateTime>)> onChanged;
  bool alignEnd = false;  // both lines at the right instead of the left
  const Clock* clock = nullptr;  // today for an empty date picker; nullptr: the system clock
};

class EditorClickBarV final : public Gtk::Box {
 public:
  static constexpr int kHeight = 75;  // not scaled

  using Options = EditorClickBarVOptions;
  explicit EditorClickBarV(Options options);

  // The value line's text (the date picker's button text or the value).
  [[nodiscard]] std::string valueText() const;
  [[nodiscard]] std::string titleText() const { return titleText_; }
  [[nodiscard]] ZQDatePicker* datePicker() { return picker_; }
  [[nodiscard]] Gtk::Button* valueButton() { return valueButton_; }
  [[nodiscard]] PopupMenuButton* menuFace() { return menu_; }

 private:
  std::string titleText_;
  ZQDatePicker* picker_ = nullptr;
  Gtk::Button* valueButton_ = nullptr;
  Gtk::Label* valueLabel_ = nullptr;
  PopupMenuButton* menu_ = nullptr;
};

}  // namespace moravin
