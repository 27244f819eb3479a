// The other settings ("/otherset"): the interface language drop-down and, for Chinese or
// an account following the WeChat reminders, the WeChat reminder row. Rebuilt on every
// update of its NotifySettingController (account or settings changes). UI thread.
#pragma once

#include "modules/mine/views/notify_bound_page.h"

namespace moravin {

class SettingDropBar;

class OtherSettingPage final : public NotifyBoundPage {
 public:
  OtherSettingPage();
  [[nodiscard]] SettingDropBar* languageBar() { return language_; }
  // Null while the row is hidden.
  [[nodiscard]] Gtk::Widget* wechatBar() { return wechat_; }

 protected:
  void build() override;

 private:
  SettingDropBar* language_ = nullptr;
  Gtk::Widget* wechat_ = nullptr;
};

}  // namespace moravin
