// The cell settings ("/cellset"): line text, line display, completion and delay, four
// cards of rows built from CellSettingController and rebuilt on its every update. Opened
// on the application's own navigator it has a title bar with a back button. UI thread.
#pragma once

#include "framework/lifetime.h"
#include "modules/mine/views/setting_scroll_page.h"

namespace moravin {

class CellSettingController;

class CellSettingPage final : public SettingScrollPage {
 public:
  CellSettingPage();

 protected:
  void build() override;

 private:
  CellSettingController* controller_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace moravin
