// The shell of the drop-down pickers: holds the button and opens the flyout over it, 400
// high, placed by FlyoutPlacement (kept inside the window), in "menuBg" with a thin
// border and the normal shadow. A click outside or Escape closes it reporting nothing;
// the focus enters the first list column and returns to the button afterwards. UI thread.
#pragma once

#include <gtkmm/box.h>

#include <functional>

#include "framework/ui/dialog_host.h"

namespace moravin {

class ZQPicker final : public Gtk::Box {
 public:
  // The flyout's content, given a function that closes the flyout.
  using ContentBuilder = std::function<Gtk::Widget*(std::function<void()> close)>;

  // `button` (managed) is shown as it is; `open()` is its press action.
  ZQPicker(Gtk::Widget* button, ContentBuilder contentBuilder);
  ~ZQPicker() override;

  // Opens the flyout; `onClosed` runs when it has closed, whichever way.
  void open(std::function<void()> onClosed = nullptr);
  [[nodiscard]] bool isOpen() const { return layer_ != 0; }
  [[nodiscard]] Gtk::Widget* flyout() const { return flyout_; }
  void close();

 private:
  Gtk::Widget* button_;
  ContentBuilder contentBuilder_;
  DialogHost::Id layer_ = 0;
  Gtk::Widget* flyout_ = nullptr;
};

}  // namespace moravin
