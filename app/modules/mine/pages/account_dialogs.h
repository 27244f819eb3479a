// Opens the account pages as dialog cards over the window (an outside click leaves
// them open; their close cross and Escape close them), each at its size and barrier colour, and
// the alerts these pages share. UI thread.
#pragma once

#include <functional>
#include <string>

#include "framework/ui/dialog_host.h"

namespace Gtk {
class Widget;
}

namespace moravin {

class AccountDialogs final {
 public:
  AccountDialogs() = delete;
  static constexpr unsigned kShadedBarrier = 0x20000000;

  static DialogHost::Id openSubAccount();
  static DialogHost::Id openOnlineDevice();
  static DialogHost::Id openAccountSecurity();
  static DialogHost::Id openModifyName();
  static DialogHost::Id openModifyPwd();
  static DialogHost::Id openBindEmail();
  static DialogHost::Id openLogoff();
  static DialogHost::Id openLogoffEmail();

  // An alert with "Cancel" and "Confirm" (or `confirmKey`); confirming closes it, then
  // runs `onConfirm`. A click outside closes it like cancel. With `destroysData` the
  // keyboard starts on cancel.
  static DialogHost::Id confirm(const std::string& title, const std::string& content, std::function<void()> onConfirm,
                                const char* confirmKey = "confirm", bool destroysData = false);
  // The deletion's last confirmation.
  static DialogHost::Id confirmLogoff(std::function<void()> onConfirm);
  // The 12-character input alert of the sub-account names; `onConfirm` answers whether
  // the dialog may close (false keeps it open with the text).
  static DialogHost::Id input(const std::string& title, const std::string& text,
                              std::function<bool(const std::string&)> onConfirm);
  // A wrapped warning in the red accent colour.
  [[nodiscard]] static Gtk::Widget* warningText(const char* key);
};

}  // namespace moravin
