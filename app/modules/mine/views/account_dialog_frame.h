// The frame of every account page shown as a dialog card: a title bar (an optional slot
// at its left, the centred title that moves the window when dragged, the close cross at
// its right) above the page's body. Rebuilds the body through build() when opened and at
// every theme or language switch. Knows the dialog it sits in, so the page's controller
// can close exactly that one; it also hands the controller the screen side every account
// page shares (the loading overlay, closing, the way back to "/login"). UI thread.
#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <string>

#include "framework/lifetime.h"
#include "framework/ui/dialog_host.h"
#include "modules/mine/controllers/account_page_controller.h"

namespace moravin {

class AccountDialogFrame : public Gtk::Box {
 public:
  ~AccountDialogFrame() override;

  void setDialogId(DialogHost::Id id) { dialogId_ = id; }
  // Closes the dialog this page sits in (the top one when its id was not handed over).
  void closeDialog();

  // Closes every dialog, then replaces every route with "/login".
  static void toLogin();

  // Body rows shared by the forms.
  [[nodiscard]] Gtk::Box& body() { return body_; }

 protected:
  explicit AccountDialogFrame(double titleBarHeight = 45);
  // Empties the body and the left slot, sets the title, runs build() and shows it all.
  void rebuild();
  virtual void build() = 0;
  [[nodiscard]] virtual std::string title() const = 0;
  // The slot at the title bar's left (the sub-account page's add button).
  [[nodiscard]] Gtk::Box& leading() { return leading_; }
  // The screen side for this page's controller; `close` does nothing once the page is gone.
  [[nodiscard]] AccountPageController::Ui pageUi();
  // Calls rebuild() at every theme and language switch.
  void followSwitches();

  Lifetime lifetime_;

 private:
  Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box leading_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box titleSlot_{Gtk::ORIENTATION_HORIZONTAL};
  DialogHost::Id dialogId_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moravin
