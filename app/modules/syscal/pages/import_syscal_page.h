// The system-calendar import page: a title bar with the back button, the warning text, a
// card with the automatic-import switch and, fixed below, the import button whose alert
// asks before importing. Built from the registered ImportSyscalController and rebuilt on
// its update, a theme switch and a language switch. UI thread.
#pragma once

#include <gtkmm/box.h>

#include "framework/lifetime.h"
#include "modules/syscal/controllers/import_syscal_controller.h"

namespace moravin {

class GradientButton;
class SettingSwitchBar;

class ImportSyscalPage final : public Gtk::Box {
 public:
  static constexpr double kTitleBarHeight = 56;
  static constexpr double kTipsFontSize = 15;
  static constexpr double kTipsLineHeight = 1.6;

  ImportSyscalPage();

  // The switch row and the import button as built last (tests).
  [[nodiscard]] SettingSwitchBar* autoImportBar() { return switchBar_; }
  [[nodiscard]] GradientButton* importButton() { return import_; }

 private:
  void rebuild();
  void openImportAlert();

  ImportSyscalController& controller_;
  SettingSwitchBar* switchBar_ = nullptr;
  GradientButton* import_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace moravin
