// The account tab: refreshes the bound sign-in methods when it opens and rebuilds at
// every change of the account service; the avatar's address and its change, the
// sign-out, the user id to copy and which binding the password row needs. Everything
// shown is read from the current account at each build. No GTK. UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "framework/registry.h"
#include "modules/mine/controllers/account_page_controller.h"
#include "services/auth/account.h"

namespace moravin {

class AccountSettingController final : public AccountPageController, public Registered<AccountSettingController> {
 public:
  // Opens the desktop's image picker for one picture: the chosen path, none when cancelled.
  using ImagePicker = std::function<std::optional<std::string>()>;

  explicit AccountSettingController(ImagePicker picker = nullptr);

  // The avatar's address for `account` and the stored timestamp of the configuration key
  // "user_avatar": empty without a cookie or a picture, else the picture's address with
  // "configts=<timestamp>" added as a query parameter, so a newer picture is a new address.
  [[nodiscard]] static std::string avatarUrl(const Account* account, std::int64_t avatarTs);
  // The same for the current account and the stored timestamp.
  [[nodiscard]] static std::string currentAvatarUrl();
  // The header the avatar is requested with: the current account's cookie (the image
  // loader sends it only to the service's own https hosts).
  [[nodiscard]] static std::string currentCookie();

  // The first bound method of `loginType`; none without an account or a match.
  [[nodiscard]] static std::optional<UserBind> getUserBind(int loginType);
  // What the copy alert shows and copies: the user id, empty without an account.
  [[nodiscard]] static std::string userId();

  [[nodiscard]] std::optional<std::string> selectImage() const;
  // The picker, then the upload of the chosen picture; nothing when cancelled.
  void avatarSelect();
  // Sends `path` as the multipart field "avatar". The new picture arrives with the
  // configuration sync; an unreadable or too large file fails like a refused upload.
  void uploadAvatar(const std::string& path);
  // GET logout, then, whatever its outcome, the local sign-out and "/login".
  void logout();

 protected:
  void onInit() override;

 private:
  ImagePicker picker_;
};

}  // namespace moravin
