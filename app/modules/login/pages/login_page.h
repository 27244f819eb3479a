// The sign-in page on "/login": the title bar (drag area, window buttons whose close
// asks first), the logo and name, and a card at most 400 wide with the e-mail and
// password fields, "Login" (disabled until the first edit of a field), the links to
// the registration and reset forms and the browser sign-in button of the language.
// Built from the registered LoginController, rebuilt on its update and on a theme or
// language switch. Tab walks the fields; Enter in the password field presses an enabled
// "Login". Opened over the calendar (kBackRoute), its caption has a back control and
// Escape returns to the calendar; after a sign-out or at the first start it has neither.
// A window too short for the roomy spacing gets a compact one. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>

#include "framework/lifetime.h"
#include "framework/subscription.h"
#include "framework/ui/widget_disposer.h"
#include "modules/login/controllers/login_controller.h"

namespace moravin {

class LoginPage final : public Gtk::Box {
 public:
  // The route that opens the page over the calendar, with a way back.
  static constexpr const char* kBackRoute = "/login?back=1";

  // `openForm` opens the registration (true) or reset (false) form; empty: as cards over the page.
  explicit LoginPage(std::function<void(bool regist)> openForm = nullptr);
  ~LoginPage() override;

  [[nodiscard]] Gtk::Widget* loginButton() const { return loginButton_; }
  [[nodiscard]] Gtk::Button* wechatButton() const { return wechat_; }
  [[nodiscard]] Gtk::Button* googleButton() const { return google_; }
  // The caption's back control; nullptr when the page has no way back.
  [[nodiscard]] Gtk::Button* backButton() const { return back_; }

 private:
  void rebuild();
  void rebuildLoginButton();
  void goBack();
  // Roomy or compact spacing of the column built last.
  void applySpacing(bool compact);

  LoginController& controller_;
  std::function<void(bool)> openForm_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box buttonSlot_{Gtk::ORIENTATION_VERTICAL};
  // A rebuild destroys the widgets it replaces (with their field bindings) once the
  // handler that asked for it has returned.
  WidgetDisposer contentDisposer_{content_};
  WidgetDisposer buttonDisposer_{buttonSlot_};
  Gtk::Widget* loginButton_ = nullptr;
  Gtk::Button* wechat_ = nullptr;
  Gtk::Button* google_ = nullptr;
  Gtk::Button* back_ = nullptr;
  bool canGoBack_ = false;
  // The spaced parts of the column built last (owned by it).
  Gtk::Box* column_ = nullptr;
  Gtk::Widget* name_ = nullptr;
  Gtk::Box* card_ = nullptr;
  Gtk::Widget* caption_ = nullptr;
  bool compact_ = false;
  sigc::connection spacingIdle_;
  Subscription backKey_;
  Lifetime lifetime_;
};

}  // namespace moravin
