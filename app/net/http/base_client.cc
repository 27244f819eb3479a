#include "net/http/base_client.h"

#include <glibmm/main.h>
#include <libsoup/soup.h>

#include <atomic>
#include <exception>
#include <memory>

#include "framework/worker.h"
#include "net/account_hooks.h"
#include "net/loopback_guard.h"
#include "net/tls_trust.h"
#include "net/http/api_exception.h"
#include "net/http/failure_mapper.h"
#include "net/http/interceptors/auth_interceptor.h"
#include "net/http/interceptors/log_interceptor.h"
#include "net/http/reply_decoder.h"
#include "net/http/service_reach.h"
#include "res/language/language_service.h"
#include "utils/logger.h"
#include "utils/toast_util.h"

namespace moravin {
namespace {

constexpr const char* kTopic = "http";
constexpr gsize kReadChunk = 64 * 1024;
// Connections kept open for reuse are closed after this long unused.
constexpr unsigned kIdleTimeoutSeconds = 60;

struct State {
  SoupSession* session = nullptr;
  BaseClient::Config config;
  // Raised by every init() and shutdown(): a call of an older generation delivers nothing.
  std::uint64_t generation = 0;
};

State& state() {
  static State* s = new State();  // lives to the end of the process, like the session
  return *s;
}

std::atomic<std::uint64_t> gWorkerDecodes{0};

ApiException::Kind classify(const GError* error) {
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return ApiException::Kind::cancelled;
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return ApiException::Kind::timeout;
  if (error->domain == G_RESOLVER_ERROR) return ApiException::Kind::socket;
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CONNECTION_REFUSED:
      case G_IO_ERROR_HOST_NOT_FOUND:
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_CONNECTION_CLOSED:
      case G_IO_ERROR_NOT_CONNECTED:
      case G_IO_ERROR_PARTIAL_INPUT:
      case G_IO_ERROR_PROXY_FAILED:
        return ApiException::Kind::socket;
      default:
        break;
    }
  }
  return ApiException::Kind::other;
}

// 502, 503 and 504: what a gateway or a proxy answers for a service it could not reach.
bool gatewayStatus(int status) { return status >= 502 && status <= 504; }

// Header names are tokens, values single lines: anything else could smuggle a header.
bool validHeader(const std::string& name, const std::string& value) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == ':' || c == 0x7F) return false;
  }
  return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

template <class F>
void guarded(const char* what, F&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Logger::warning(kTopic, "{} callback failed: {}", what, e.what());
  } catch (...) {
    Logger::warning(kTopic, "{} callback failed", what);
  }
}

}  // namespace

// One call from send() to its completion; deletes itself after delivering.
struct BaseClient::Call {
  HttpRequest request;
  Callbacks callbacks;
  std::uint64_t generation = 0;
  std::uint64_t accountGeneration = 0;  // AccountHooks::generation() at sending
  bool signedInAtSending = false;       // AccountHooks::signedIn() at sending
  SoupSession* session = nullptr;  // own reference
  SoupMessage* message = nullptr;
  GInputStream* stream = nullptr;
  GCancellable* cancellable = nullptr;  // the owner's, or our own
  std::string body;
  int status = 0;
  // What the call found of the service, for ServiceReach: nothing for calls that never
  // left (a bad address) or were given up (TLS, cancelled).
  std::optional<ServiceReach::State> reach;
  std::unique_ptr<Worker<std::string, ReplyDecoder::Decoded>> worker;

  ~Call() {
    if (stream != nullptr) g_object_unref(stream);
    if (message != nullptr) g_object_unref(message);
    if (cancellable != nullptr) g_object_unref(cancellable);
    if (session != nullptr) g_object_unref(session);
  }

  [[nodiscard]] bool abandoned() const {
    return g_cancellable_is_cancelled(cancellable) || generation != state().generation;
  }

  void start();
  [[nodiscard]] bool buildMessage(std::string& error);
  void readNext();
  void onBody();
  void onDecoded(ReplyDecoder::Decoded decoded);
  void failParse(const std::string& why);
  void failWith(const ApiException& failure);
  void failWith(const GError* error);
  void failRefused();
  void finish(BaseEntity entity);
  void finishLater(BaseEntity entity);

  static void onSent(GObject* source, GAsyncResult* result, gpointer data);
  static void onRead(GObject* source, GAsyncResult* result, gpointer data);
};

void BaseClient::init(Config config) {
  State& s = state();
  if (s.session != nullptr) {
    soup_session_abort(s.session);
    g_object_unref(s.session);
  }
  ++s.generation;
  s.config = std::move(config);
  // Certificates are checked against the system's trust store by the TLS backend (or
  // only the test authority, see TlsTrust); nothing here may install an
  // accept-certificate handler.
  s.session = soup_session_new_with_options("timeout", s.config.timeoutSeconds, "idle-timeout",
                                            kIdleTimeoutSeconds, nullptr);
  TlsTrust::apply(G_OBJECT(s.session));
  LoopbackGuard::guard(s.session);
}

void BaseClient::shutdown() {
  State& s = state();
  ++s.generation;
  if (s.session != nullptr) {
    soup_session_abort(s.session);
    g_object_unref(s.session);
    s.session = nullptr;
  }
}

std::uint64_t BaseClient::workerDecodeCount() { return gWorkerDecodes.load(); }

std::optional<std::string> BaseClient::syncCookie() {
  return AccountHooks::syncCookie();
}

void BaseClient::defaultTokenInvalid() {
  ToastUtil::error(LanguageService::tr("tokenInvalid"));
  AccountHooks::signOut();
}

void BaseClient::tokenInvalid() {
  // Copied: the handler may configure the client again.
  const auto handler = state().config.onTokenInvalid;
  handler ? handler() : defaultTokenInvalid();
}

void BaseClient::send(HttpRequest request, Callbacks callbacks) {
  if (state().session == nullptr) {
    Logger::warning(kTopic, "request before BaseClient::init(); configuring the defaults");
    init();
  }
  auto* call = new Call();
  call->request = std::move(request);
  call->callbacks = std::move(callbacks);
  call->generation = state().generation;
  call->accountGeneration = AccountHooks::generation();
  call->signedInAtSending = AccountHooks::signedIn();
  call->session = SOUP_SESSION(g_object_ref(state().session));
  call->cancellable = call->callbacks.cancellable ? G_CANCELLABLE(g_object_ref(call->callbacks.cancellable->gobj()))
                                                  : g_cancellable_new();
  call->start();
}

void BaseClient::Call::start() {
  try {
    if (callbacks.onLoading) callbacks.onLoading();
    AuthInterceptor::onRequest(request);
    LogInterceptor::onRequest(request);
    std::string error;
    if (!buildMessage(error)) {
      ApiException failure;
      failure.message = error;
      const BaseEntity entity = FailureMapper::fromApiException(failure);
      LogInterceptor::onError(request, entity.errordesc);
      finishLater(entity);
      return;
    }
    soup_session_send_async(session, message, G_PRIORITY_DEFAULT, cancellable, &Call::onSent, this);
  } catch (const std::exception& e) {
    const BaseEntity entity = FailureMapper::fromUnexpected(e);
    LogInterceptor::onError(request, entity.errordesc);
    finishLater(entity);
  }
}

bool BaseClient::Call::buildMessage(std::string& error) {
  message = soup_message_new(methodName(request.type), request.fullUrl().c_str());
  if (message == nullptr) {
    error = "not a valid address";
    return false;
  }
  SoupMessageHeaders* headers = soup_message_get_request_headers(message);
  for (const auto& [name, value] : request.headers) {
    if (!value) continue;
    if (!validHeader(name, *value)) {
      error = "the header \"" + name + "\" is not valid";
      return false;
    }
    soup_message_headers_append(headers, name.c_str(), value->c_str());
  }
  // The service never redirects: a redirect is answered like any other failing status,
  // so no reply is taken from (and no cookie carried to) wherever it points.
  soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);

  if (request.type == RequestType::get) return true;
  if (request.form) {
    SoupMultipart* multipart = soup_multipart_new(SOUP_FORM_MIME_TYPE_MULTIPART);
    for (const auto& part : request.form->parts()) {
      if (part.isFile()) {
        GBytes* bytes = g_bytes_new(part.value.data(), part.value.size());
        soup_multipart_append_form_file(multipart, part.name.c_str(), part.filename.c_str(),
                                        part.contentType.c_str(), bytes);
        g_bytes_unref(bytes);
      } else {
        soup_multipart_append_form_string(multipart, part.name.c_str(), part.value.c_str());
      }
    }
    GBytes* body = nullptr;
    soup_multipart_to_message(multipart, headers, &body);
    soup_multipart_free(multipart);
    soup_message_set_request_body_from_bytes(message, nullptr, body);
    g_bytes_unref(body);
  } else if (request.data) {
    // Invalid UTF-8 in a text is replaced rather than failing the whole request.
    const std::string text = request.data->dump(-1, ' ', false, Json::error_handler_t::replace);
    GBytes* body = g_bytes_new(text.data(), text.size());
    soup_message_set_request_body_from_bytes(message, kJsonContentType, body);
    g_bytes_unref(body);
  }
  return true;
}

void BaseClient::Call::onSent(GObject* source, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<Call*>(data);
  GError* error = nullptr;
  call->stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
  if (call->stream == nullptr) {
    LoopbackGuard::refused(call->message) ? call->failRefused() : call->failWith(error);
    g_error_free(error);
    return;
  }
  call->status = static_cast<int>(soup_message_get_status(call->message));
  // A gateway's "bad gateway", "unavailable" or "time-out" speaks for a service it could not
  // reach, unless its body is the service's own envelope (onBody).
  call->reach = gatewayStatus(call->status) ? ServiceReach::State::missed : ServiceReach::State::answered;
  call->readNext();
}

void BaseClient::Call::readNext() {
  g_input_stream_read_bytes_async(stream, kReadChunk, G_PRIORITY_DEFAULT, cancellable, &Call::onRead, this);
}

void BaseClient::Call::onRead(GObject* source, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<Call*>(data);
  GError* error = nullptr;
  GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
  if (bytes == nullptr) {
    call->failWith(error);
    g_error_free(error);
    return;
  }
  gsize size = 0;
  const auto* chunk = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  if (size == 0) {
    g_bytes_unref(bytes);
    call->onBody();
    return;
  }
  if (call->body.size() + size > state().config.maxReplyBytes) {
    g_bytes_unref(bytes);
    ApiException failure;
    failure.message = "the reply is too large";
    call->failWith(failure);
    return;
  }
  call->body.append(chunk, size);
  g_bytes_unref(bytes);
  call->readNext();
}

void BaseClient::Call::onBody() {
  const char* contentType =
      soup_message_headers_get_content_type(soup_message_get_response_headers(message), nullptr);
  if (status < 200 || status >= 300) {
    // The service answers 503 itself when its limits are full ("busy"), with its failure
    // envelope: a refusal that waits its pause, not a silence a gateway speaks for.
    if (gatewayStatus(status) && contentType != nullptr && ReplyDecoder::isFailureEnvelope(contentType, body)) {
      reach = ServiceReach::State::answered;
    }
    ApiException failure;
    failure.kind = ApiException::Kind::badResponse;
    const char* reason = soup_message_get_reason_phrase(message);
    failure.message = "HTTP " + std::to_string(status) + (reason != nullptr ? std::string(" ") + reason : "");
    failure.status = status;
    failure.responseBody = std::move(body);
    LogInterceptor::onResponse(request, status, LogInterceptor::maskedText(failure.responseBody,
                                                                           ReplyDecoder::kMaxLoggedBytes));
    failWith(failure);
    return;
  }
  if (contentType == nullptr || !ReplyDecoder::isJsonContentType(contentType)) {
    LogInterceptor::onResponse(request, status, LogInterceptor::maskedText(body, ReplyDecoder::kMaxLoggedBytes));
    failParse(std::string("the reply is not JSON (") + (contentType != nullptr ? contentType : "no type") + ")");
    return;
  }
  if (ReplyDecoder::utf16Length(body) <= ReplyDecoder::kInlineLimit) {
    onDecoded(ReplyDecoder::decode(std::move(body)));
    return;
  }
  // Long replies (sync pages, history lists) are read off the UI thread.
  ++gWorkerDecodes;
  worker = std::make_unique<Worker<std::string, ReplyDecoder::Decoded>>(&ReplyDecoder::decode);
  worker->run(
      std::move(body), [this](ReplyDecoder::Decoded decoded) { onDecoded(std::move(decoded)); },
      [this](const std::string& what) { failParse(what); });
}

void BaseClient::Call::onDecoded(ReplyDecoder::Decoded decoded) {
  LogInterceptor::onResponse(request, status, decoded.logText);
  if (!decoded.entity) {
    failParse(decoded.error);
    return;
  }
  finish(std::move(*decoded.entity));
}

void BaseClient::Call::failParse(const std::string& why) {
  const std::string text = LanguageService::tr("parseDataError");
  Logger::debug(kTopic, "{}\xEF\xBC\x9A{}", text, why);  // full-width colon U+FF1A
  finish(BaseEntity::failure(0, text));
}

void BaseClient::Call::failWith(const ApiException& failure) {
  if (failure.kind == ApiException::Kind::cancelled) {
    finish(BaseEntity::failure(0, failure.message));
    return;
  }
  const BaseEntity entity = FailureMapper::fromApiException(failure);
  LogInterceptor::onError(request, entity.errordesc);
  finish(entity);
}

void BaseClient::Call::failWith(const GError* error) {
  Logger::debug(kTopic, "transport failure: {} ({} {})", error->message, g_quark_to_string(error->domain), error->code);
  ApiException failure;
  failure.kind = classify(error);
  if (failure.kind == ApiException::Kind::socket || failure.kind == ApiException::Kind::timeout) {
    reach = ServiceReach::State::missed;
  }
  // The client's own wording, which the mapping reads: a connection failure names the
  // socket; a time-out must not (GIO calls it "Socket I/O timed out"), or it would read
  // as a missing connection instead of a silent server.
  switch (failure.kind) {
    case ApiException::Kind::socket:
      failure.message = std::string("SocketException: ") + error->message;
      break;
    case ApiException::Kind::timeout:
      failure.message = "the server did not answer in time";
      break;
    default:
      failure.message = error->message;
      break;
  }
  failWith(failure);
}

// The address named a listener on this machine that is not the user's own: the stack's
// failure (a broken pipe on the connection shut before use) is not what the user reads.
void BaseClient::Call::failRefused() {
  reach = ServiceReach::State::refused;
  const BaseEntity entity = BaseEntity::failure(0, LanguageService::tr("serviceNotOwn"));
  LogInterceptor::onError(request, entity.errordesc);
  finish(entity);
}

void BaseClient::Call::finishLater(BaseEntity entity) {
  Glib::signal_idle().connect_once([this, entity = std::move(entity)]() mutable { finish(std::move(entity)); });
}

void BaseClient::Call::finish(BaseEntity entity) {
  std::unique_ptr<Call> self(this);
  if (abandoned()) {
    Logger::debug(kTopic, "{} {}: cancelled, no callback", methodName(request.type),
                  LogInterceptor::maskedUrl(request));
    return;
  }
  // Told before the callbacks, so that what they start sees the service's state.
  if (reach == ServiceReach::State::answered) ServiceReach::reportAnswered();
  if (reach == ServiceReach::State::missed) ServiceReach::reportMissed();
  if (reach == ServiceReach::State::refused) ServiceReach::reportRefused();
  ServiceReach::setCallAnswered(reach == ServiceReach::State::answered);
  if (entity.succeeded() && entity.vdata && callbacks.acceptsPayload && !callbacks.acceptsPayload(*entity.vdata)) {
    const std::string text = LanguageService::tr("parseDataError");
    Logger::debug(kTopic, "{}\xEF\xBC\x9A{}", text, "the payload is not of the requested type");
    entity = BaseEntity::failure(0, text);
  }
  if (entity.succeeded()) {
    if (callbacks.onSuccess) guarded("onSuccess", [&] { callbacks.onSuccess(std::move(entity.vdata)); });
  } else {
    if (callbacks.onError) {
      guarded("onError", [&] { callbacks.onError(entity.result, entity.errorid, entity.errordesc); });
    }
    // Whatever the caller did with the failure, an invalid sign-in ends the session,
    // but only the session the request was sent for: a late answer to a request of
    // an earlier account must not sign out whoever is signed in since, and a request
    // sent while nobody was signed in has no session to end (records kept without an
    // account keep their calendar open).
    if (entity.errorid == BaseEntity::kTokenInvalid && !signedInAtSending) {
      Logger::info(kTopic, "{} {}: invalid sign-in answered while signed out, nobody to sign out",
                   methodName(request.type), LogInterceptor::maskedUrl(request));
    } else if (entity.errorid == BaseEntity::kTokenInvalid && accountGeneration != AccountHooks::generation()) {
      Logger::info(kTopic, "{} {}: invalid sign-in for an earlier account, ignored", methodName(request.type),
                   LogInterceptor::maskedUrl(request));
    } else if (entity.errorid == BaseEntity::kTokenInvalid) {
      guarded("tokenInvalid", [] { BaseClient::tokenInvalid(); });
    }
  }
  if (callbacks.onComplete) guarded("onComplete", [&] { callbacks.onComplete(); });
}

}  // namespace moravin
