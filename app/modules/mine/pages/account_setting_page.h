// The account tab ("/accountset"): who is signed in and how, the user id to copy, the
// sub-account, device, avatar, nickname, password and security rows, and "Logout".
// Built from the registered AccountSettingController, rebuilt at its every update (each
// change of the account). UI thread.
#pragma once

#include "framework/lifetime.h"
#include "modules/mine/views/setting_scroll_page.h"

namespace moravin {

class AccountSettingController;
class SettingAvatarClickBar;

class AccountSettingPage final : public SettingScrollPage {
 public:
  AccountSettingPage();

  // The page's actions, as their rows and button run them.
  void copyUid();
  void modifyPwd();
  void logout();
  [[nodiscard]] SettingAvatarClickBar* avatarBar() const { return avatar_; }

 protected:
  void build() override;

 private:
  AccountSettingController* controller_ = nullptr;
  SettingAvatarClickBar* avatar_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace moravin
