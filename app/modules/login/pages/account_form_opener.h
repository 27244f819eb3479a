// Opens the registration or the password-reset form over the sign-in page: a card 400 x
// 700 (scaled) over a faint barrier that a tap does not close; the form closes itself.
// UI thread.
#pragma once

#include "framework/ui/dialog_host.h"

namespace moravin {

class AccountFormOpener final {
 public:
  AccountFormOpener() = delete;
  static constexpr double kWidth = 400;
  static constexpr double kHeight = 700;
  static constexpr unsigned kBarrierArgb = 0x10000000;  // black at alpha 16

  static DialogHost::Id openRegist();
  static DialogHost::Id openForgetPwd();
  // The screen side of a form's controller: the overlay without text and `close`.
  static void attachUi(class AccountFormController& controller, std::function<void()> close);
  // `close`, or else the page of the navigator `page` sits in.
  static std::function<void()> closerFor(Gtk::Widget& page, std::function<void()> close);
};

}  // namespace moravin
