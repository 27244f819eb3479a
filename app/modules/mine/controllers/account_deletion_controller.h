// What the two deletion pages share: the ownership reply (its deletion id kept, then the
// last confirmation asked of the page) and the final DELETE, confirmed with the MD5 of
// "<user id>-linux-<device id>-<deletion id>", after which the user is signed out and
// only "/login" is left. A reply without a deletion id fails like a refused step.
// No GTK. UI thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "modules/mine/controllers/account_page_controller.h"
#include "modules/mine/models/logoff_account.h"

namespace moravin {

class AccountDeletionController : public AccountPageController {
 public:
  // Shows the last confirmation; `onConfirm` runs when the user confirms.
  using Confirm = std::function<void(std::function<void()> onConfirm)>;
  void setConfirm(Confirm confirm) { confirm_ = std::move(confirm); }

  // "<uMid>-<platform>-<deviceId>-<deleteid>" and its MD5 as 32 lower-case hex digits.
  [[nodiscard]] static std::string confirmationText(const std::string& uMid, const std::string& platform,
                                                    const std::string& deviceId, const std::string& deleteid);
  [[nodiscard]] static std::string confirmation(const std::string& uMid, const std::string& platform,
                                                const std::string& deviceId, const std::string& deleteid);

  [[nodiscard]] const LogoffAccount& logoffAccount() const { return logoffAccount_; }
  // The final request with the kept deletion id; nothing without a current account.
  void deleteAccount();

 protected:
  // An ownership step `tag` to `path` on the account host with `body` (src and deviceid
  // are added); its reply leads to the confirmation.
  void sendOwnership(const std::string& path, Json body, const std::string& tag);

 private:
  void onOwnershipReply(const std::string& tag, const std::optional<Json>& payload);

  LogoffAccount logoffAccount_;
  Confirm confirm_;
};

}  // namespace moravin
