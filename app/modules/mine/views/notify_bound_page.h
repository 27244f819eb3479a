// Base of the pages bound to a NotifySettingController of their own (reminder settings,
// other settings): the page registers a new controller while it exists and rebuilds on
// its every update. A page built anew (language or theme switch) before the old one is
// gone takes over the registration; the old one then forgets its controller. UI thread.
#pragma once

#include "framework/lifetime.h"
#include "modules/mine/views/setting_scroll_page.h"

namespace moravin {

class NotifySettingController;

class NotifyBoundPage : public SettingScrollPage {
 public:
  ~NotifyBoundPage() override;
  // Null once another page took the registration over.
  [[nodiscard]] NotifySettingController* controller() { return controller_; }

 protected:
  NotifyBoundPage();
  // Derived constructors call this last, when build() can run.
  void bind();
  Lifetime lifetime_;

 private:
  NotifySettingController* controller_ = nullptr;
};

}  // namespace moravin
