// The one way the application talks HTTPS to the cloud service: a shared libsoup
// session on the UI main loop with 15-second time-outs and ordinary certificate
// verification (there is no way to turn it off). Every call ends in exactly one
// envelope: onSuccess with the payload for result 1, onError with result, errorid and
// errordesc for anything else, transport failures included; errorid -1002 then also
// signs out the user the request was sent for (nobody when it was sent signed out). Replies longer than 10240 characters are decoded on a worker
// thread. Plain http goes only to a listener on this machine the kernel says is the
// user's own (LoopbackGuard): any other ends in the "serviceNotOwn" text, nothing sent.
// Static; UI thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "net/http/base_entity.h"
#include "net/http/entity_factory.h"
#include "net/http/request_options.h"
#include "net/http/request_type.h"

namespace moravin {

class BaseClient final {
 public:
  using Json = nlohmann::ordered_json;

  // Body content type of JSON requests.
  static constexpr const char* kJsonContentType = "application/json;charset=UTF-8";
  // Replies beyond this size are refused (the largest sync page is far smaller).
  static constexpr std::size_t kMaxReplyBytes = 64u * 1024 * 1024;

  struct Config {
    // Connect and receive time-out.
    unsigned timeoutSeconds = 15;
    // What errorid -1002 does after the error callback; empty: defaultTokenInvalid.
    std::function<void()> onTokenInvalid;
    // Replies beyond this size are refused. Tests lower it to show a reply over the cap
    // with kilobytes instead of sending 64 MiB.
    std::size_t maxReplyBytes = kMaxReplyBytes;
  };

  BaseClient() = delete;

  // Configures the shared session (again: replaces it, aborting calls in flight).
  // A request before any init() configures the defaults first.
  static void init(Config config);
  static void init() { init(Config()); }
  // Aborts every call in flight (their callbacks do not run) and drops the session.
  static void shutdown();

  // Sends one request; `url` is a base URL of UrlGlobal plus the path. Never throws;
  // the outcome always arrives through the callbacks on a later main-loop turn.
  template <class T = Json>
  static void request(const std::string& url, RequestType type, RequestOptions<T> options = {});

  // The same with the header "cookie" set to the sync cookie of the account (AccountHooks) (and so no
  // "token"), and no query parameters.
  template <class T = Json>
  static void requestWithSyncCookie(const std::string& url, RequestType type, HttpErrorCallback onError,
                                    std::function<void(std::optional<T>)> onSuccess,
                                    std::optional<Json> data = std::nullopt, std::function<void()> onLoading = nullptr,
                                    Glib::RefPtr<Gio::Cancellable> cancellable = {});

  // The central reaction to an invalid sign-in: the "tokenInvalid" error toast, sign-out
  // and the way back to "/login" (AccountHooks::signOut).
  static void defaultTokenInvalid();
  // What an invalid sign-in of the current account triggers, wherever it was heard (an
  // errorid -1002, the notification socket refused as unauthorised): the configured
  // onTokenInvalid, else defaultTokenInvalid. The caller has checked that the refusal
  // speaks for the account signed in now.
  static void tokenInvalid();

  // Replies decoded on the worker so far (diagnostics and tests).
  [[nodiscard]] static std::uint64_t workerDecodeCount();

 private:
  // The untyped call every template funnels into.
  struct Callbacks {
    std::function<void()> onLoading;
    std::function<bool(const Json&)> acceptsPayload;  // whether the payload is of type T
    std::function<void(std::optional<Json>)> onSuccess;
    HttpErrorCallback onError;
    std::function<void()> onComplete;
    Glib::RefPtr<Gio::Cancellable> cancellable;
  };
  struct Call;  // one call in flight (base_client.cc)
  static void send(HttpRequest request, Callbacks callbacks);
  [[nodiscard]] static std::optional<std::string> syncCookie();
};

template <class T>
void BaseClient::request(const std::string& url, RequestType type, RequestOptions<T> options) {
  HttpRequest req;
  req.type = type;
  req.url = url;
  req.query = std::move(options.queryParameters);
  req.headers = std::move(options.headers);
  req.data = std::move(options.data);
  req.form = std::move(options.form);

  Callbacks callbacks;
  callbacks.onLoading = std::move(options.onLoading);
  callbacks.acceptsPayload = [](const Json& payload) { return EntityFactory::accepts<T>(payload); };
  if (options.onSuccess) {
    callbacks.onSuccess = [onSuccess = std::move(options.onSuccess)](std::optional<Json> payload) {
      onSuccess(payload ? EntityFactory::generateOBJ<T>(std::move(*payload)) : std::nullopt);
    };
  }
  callbacks.onError = std::move(options.onError);
  callbacks.onComplete = std::move(options.onComplete);
  callbacks.cancellable = std::move(options.cancellable);
  send(std::move(req), std::move(callbacks));
}

template <class T>
void BaseClient::requestWithSyncCookie(const std::string& url, RequestType type, HttpErrorCallback onError,
                                       std::function<void(std::optional<T>)> onSuccess, std::optional<Json> data,
                                       std::function<void()> onLoading, Glib::RefPtr<Gio::Cancellable> cancellable) {
  RequestOptions<T> options;
  options.headers.emplace_back("cookie", syncCookie());
  options.data = std::move(data);
  options.onLoading = std::move(onLoading);
  options.onSuccess = std::move(onSuccess);
  options.onError = std::move(onError);
  options.cancellable = std::move(cancellable);
  request<T>(url, type, std::move(options));
}

}  // namespace moravin
