// The WeChat app as this desktop knows it: never installed, so an authorisation request
// is never handed over and no response ever comes. Each page holds its own handle, and
// a response goes only to the handle whose request it answers, so two pages waiting at
// once never take each other's. Tests derive a handle that is installed and answers.
// UI thread.
#pragma once

#include <functional>
#include <string>

namespace moravin {

struct WechatResponse {
  bool isAuth = false;  // an authorisation response
  std::string code;     // empty when absent
  std::string state;
};

class WechatClient {
 public:
  static constexpr const char* kScope = "snsapi_userinfo";
  static constexpr const char* kState = "zidevivira";

  WechatClient() = default;
  WechatClient(const WechatClient&) = delete;
  WechatClient& operator=(const WechatClient&) = delete;
  virtual ~WechatClient() = default;

  [[nodiscard]] virtual bool isWeChatInstalled() const { return false; }
  // Asks the app for an authorisation; true when the request was handed over.
  virtual bool sendAuth(const std::string& scope, const std::string& state, bool nonAutomatic);
  // The responses to this handle's requests; a new listener replaces the last, an empty
  // one ends the subscription.
  void onResponse(std::function<void(const WechatResponse&)> listener) { listener_ = std::move(listener); }

 protected:
  void deliver(const WechatResponse& response) const {
    if (listener_) listener_(response);
  }

 private:
  std::function<void(const WechatResponse&)> listener_;
};

}  // namespace moravin
