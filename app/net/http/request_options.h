// The optional parts of one BaseClient call: body, headers, query, the loading step,
// the two outcome callbacks, a completion step and the owner's cancellable. Plain
// value filled by the caller; T is the payload type handed to onSuccess (see
// EntityFactory). UI thread.
#pragma once

#include <giomm/cancellable.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "net/http/http_request.h"
#include "net/http/multipart_form.h"

namespace moravin {

using HttpErrorCallback = std::function<void(std::int64_t result, std::int64_t errorid, const std::string& errordesc)>;

template <class T = nlohmann::ordered_json>
struct RequestOptions {
  std::optional<nlohmann::ordered_json> data;  // JSON body; ignored for GET
  std::optional<MultipartForm> form;           // multipart body instead of data
  Headers headers;
  QueryParameters queryParameters;
  // Runs before the request is sent (typically opens the loading overlay).
  std::function<void()> onLoading;
  // Result 1: the payload, nothing when the reply carried none.
  std::function<void(std::optional<T>)> onSuccess;
  // Any other result, transport failures included.
  HttpErrorCallback onError;
  // After the outcome callback and the sign-out of an invalid sign-in, every time.
  std::function<void()> onComplete;
  // The owner's cancellable (Lifetime::cancellable()): once cancelled, none of the
  // callbacks above runs.
  Glib::RefPtr<Gio::Cancellable> cancellable;
};

}  // namespace moravin
