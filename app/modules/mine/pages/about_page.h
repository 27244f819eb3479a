// The About page of the settings dialog: the logo, a card of three rows (contact address,
// version, system version) and, fixed below, the links to the legal texts and the maker's
// notice. Five quick taps on the version row show the grid page of the home tab as JSON.
// Registers its AboutController while it exists; rebuilt on the controller's update and
// on a theme or language switch. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>

#include "framework/lifetime.h"
#include "framework/ui/widget_disposer.h"
#include "modules/mine/controllers/about_controller.h"

namespace moravin {

class AboutPage final : public Gtk::Box {
 public:
  // `options` reach the controller this page registers (tests pin the clock).
  explicit AboutPage(AboutController::Options options = {});
  ~AboutPage() override;

  [[nodiscard]] AboutController& controller() { return *controller_; }
  [[nodiscard]] Gtk::Button* contactRow() const { return contact_; }
  [[nodiscard]] Gtk::Button* versionRow() const { return version_; }
  [[nodiscard]] Gtk::Button* agreementLink() const { return agreement_; }
  [[nodiscard]] Gtk::Button* privacyLink() const { return privacy_; }

  // The row actions as a tap runs them.
  void showContact();
  void tapVersion();
  static void jump2Agreement();
  static void jump2Privacy();

 private:
  void rebuild();
  void showPageCache();

  // Null once the controller closed (a newer About page took the registration).
  AboutController* controller_;
  WidgetDisposer disposer_{*this};
  Gtk::Button* contact_ = nullptr;
  Gtk::Button* version_ = nullptr;
  Gtk::Button* agreement_ = nullptr;
  Gtk::Button* privacy_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace moravin
