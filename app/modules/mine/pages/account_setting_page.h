// The account tab ("/accountset"): who is signed in and how, the user id to copy, the
// sub-account, device, avatar, nickname, password and security rows, and "Logout".
// Built from the registered AccountSettingController. Its every update (each change of the
// account) re-reads what the rows show: a changed value is set into its row and a changed
// avatar replaces only the avatar row; the page is built again only when a row must
// appear or vanish (a value becoming empty or not) or a title changed. UI thread.
#pragma once

#include <array>
#include <string>

#include "framework/lifetime.h"
#include "modules/mine/views/setting_scroll_page.h"

namespace moravin {

class AccountSettingController;
class SettingAvatarClickBar;
class SettingClickBar;

class AccountSettingPage final : public SettingScrollPage {
 public:
  AccountSettingPage();

  // The page's actions, as their rows and button run them.
  void copyUid();
  void modifyPwd();
  void logout();
  [[nodiscard]] SettingAvatarClickBar* avatarBar() const { return avatar_; }
  // Brings the page up to the current account, touching only what changed.
  void refresh();

 protected:
  void build() override;

 private:
  // The click rows in page order: account, login type, user id, sub-account, devices,
  // nickname, password, security.
  static constexpr std::size_t kRows = 8;
  struct Texts {
    std::array<std::string, kRows> titles;
    std::array<std::string, kRows> values;
    std::string avatarTitle;
    std::string avatarUrl;
    std::string cookie;
    std::string logout;
  };
  [[nodiscard]] static Texts currentTexts();
  [[nodiscard]] SettingAvatarClickBar* makeAvatarBar(const Texts& texts);

  AccountSettingController* controller_ = nullptr;
  SettingAvatarClickBar* avatar_ = nullptr;
  std::array<SettingClickBar*, kRows> bars_{};
  Texts shown_;
  Lifetime lifetime_;
};

}  // namespace moravin
