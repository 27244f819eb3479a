// The frame both account forms share: a title bar (the title on a drag area, the close
// cross at the right), then a scrollable column of the form's fields and the full-width
// submit button. Tab and Shift+Tab walk the fields and the get-code button while it can be
// pressed (past the clear and eye buttons);
// Enter moves on to the next field and, in the last one, presses the submit button; the
// caret starts in the first empty field. The
// fields are built once (a code countdown survives a theme or language switch); the title
// and the button follow a language switch. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/lifetime.h"
#include "framework/ui/widget_disposer.h"

namespace moravin {

class RoundedTextField;

class AccountFormView final : public Gtk::Box {
 public:
  struct Options {
    std::string titleKey;
    std::string submitKey;
    std::function<void()> submit;
    std::function<void()> close;
  };
  // `fields`: managed, in the order Tab walks them.
  AccountFormView(Options options, std::vector<RoundedTextField*> fields);

  [[nodiscard]] Gtk::Widget* submitButton() const { return submit_; }
  [[nodiscard]] Gtk::Widget& closeButton() const { return *close_; }
  [[nodiscard]] const std::vector<RoundedTextField*>& fields() const { return fields_; }

 private:
  void retranslate();

  Options options_;
  std::vector<RoundedTextField*> fields_;
  Gtk::Label title_;
  Gtk::Box submitSlot_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Widget* submit_ = nullptr;
  Gtk::Widget* close_ = nullptr;
  WidgetDisposer disposer_{submitSlot_};
  Lifetime lifetime_;
};

}  // namespace moravin
