// Base of the account pages' controllers (tab, nickname, password, devices, security,
// e-mail binding, deletion): what they ask of the screen through Ui, and the one way
// they send a request (loading overlay, failure toast and log line, overlay closed in
// both outcomes). Once the controller closed, a late reply still shows its toast and
// runs its effects on the account, but touches nothing of the page. UI thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/controller.h"
#include "net/http/request_options.h"
#include "net/http/request_type.h"

namespace moravin {

class AccountPageController : public Controller {
 public:
  struct Ui {
    std::function<void()> showLoading;     // the single overlay, without text
    std::function<void()> dismissLoading;
    std::function<void()> close;           // closes this page's dialog
    std::function<void()> toLogin;         // every route replaced with "/login", dialogs closed
  };
  using Json = nlohmann::ordered_json;

  void setUi(Ui ui) { *ui_ = std::move(ui); }
  // Requests sent so far whose reply has not arrived.
  [[nodiscard]] int pending() const { return *pending_; }

 protected:
  struct Call {
    std::string url;
    RequestType type = RequestType::get;
    std::optional<Json> data;
    std::optional<MultipartForm> form;
    Headers headers;
    QueryParameters query;
    bool overlay = true;     // the loading overlay while it runs
    std::string errorTag;    // failure toast "<tag> Failed (errorid:..)"; empty: none
    std::string logName;     // failure log line "<logName> Failed: result:..."; empty: none
  };
  // `onSuccess` gets the payload and whether this controller is still open; `onFailure`
  // only the latter. Neither may touch the controller when it is not.
  void send(Call call, std::function<void(const std::optional<Json>& payload, bool open)> onSuccess,
            std::function<void(bool open)> onFailure = nullptr);

  // Asks for a verification code for the trimmed `email` (GET with "email" and "lang"):
  // a malformed address warns and sends nothing. `done` gets whether a code was sent,
  // only while this controller is open.
  void sendVerifyCode(const std::string& path, const std::string& email, std::function<void(bool)> done);

  void showLoading() const;
  void dismissLoading() const;
  void closePage() const;
  // The local sign-out and every route replaced with "/login": safe to run from a reply
  // that arrives after this controller closed.
  [[nodiscard]] std::function<void()> signOutToLogin() const;

  void onClose() override;

  [[nodiscard]] const std::shared_ptr<bool>& alive() const { return alive_; }

 private:
  std::shared_ptr<Ui> ui_ = std::make_shared<Ui>();
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::shared_ptr<int> pending_ = std::make_shared<int>(0);
};

}  // namespace moravin
