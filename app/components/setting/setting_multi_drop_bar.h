// A settings row that opens a multiple choice of its caller: optional leading icon, a
// label that never shrinks (ellipsis only), and a value button showing the summary. A
// press on the button runs `onTap` with the row itself, so the caller can place its list
// by the row's box. UI thread.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

#include "components/setting/setting_bar.h"

namespace moravin {

class SettingMultiDropBar final : public SettingBar {
 public:
  struct Options {
    std::string title;
    std::string value;
    std::function<void(Gtk::Widget& row)> onTap;
    SettingShape shape = SettingShape::square;
    const char* titleClass = nullptr;  // absent: the rows' label style
    int valueFlex = 0;
    Gtk::Widget* leading = nullptr;  // managed
  };
  explicit SettingMultiDropBar(Options options);
  [[nodiscard]] Gtk::Button& valueButton() { return valueButton_; }
  [[nodiscard]] std::string valueText() const { return value_.get_text(); }
  [[nodiscard]] Gtk::Label& titleLabel() { return title_; }

 private:
  Gtk::Label title_;
  Gtk::Button valueButton_;
  Gtk::Label value_;
};

}  // namespace moravin
