/*
 * Runs a WebSocket client over a process-wide libsoup session, from the connect to the closing
 * handshake. connect() returns at once; the completion callback later reports a failure or stores
 * the connection, wires its signals and calls onOpen. Pending connect and idle callbacks hold a
 * weak pointer, while the timer and the signals hold a raw one and are removed when the client
 * goes. close() drops the handlers and, depending on how far the connection got, reaches
 * finishClose() through the cancelled connect, an idle callback or the "closed" signal. Impl has
 * no lock, so calls belong on the main loop's thread.
 */
#include "net/ws/ws_client.h"

#include <libsoup/soup.h>

#include "net/loopback_guard.h"
#include "net/tls_trust.h"
#include "utils/logger.h"

namespace moravin {
namespace {

constexpr const char* kTopic = "ws";

// One session for every socket, made at first use and kept to the end of the process.
// No I/O time-out: an open socket may stay silent for hours; connecting has its own.
SoupSession* session() {
  static SoupSession* s = [] {
    SoupSession* made = soup_session_new();
    LoopbackGuard::guard(made);
    return made;
  }();
  return s;
}

}  // namespace

// The fields are read together: a null connection with connectFailed false is what close() takes
// for a connect still running, and timedOut tells the timer's cancel from the one in close(). Once
// set, closing is never reset.
struct WsClient::Impl {
  GCancellable* cancellable = g_cancellable_new();
  SoupMessage* message = nullptr;  // the upgrade's request: its status says why a refusal came
  SoupWebsocketConnection* connection = nullptr;
  guint timeoutSource = 0;
  bool timedOut = false;
  bool closing = false;
  bool connectFailed = false;  // the connect finished without a connection
  std::function<void()> closed;  // the completion of close()

  ~Impl() {
    // The timer's callback holds a raw client pointer, so the timer must not outlive this object.
    // Cancelling ends a connect still under way; its callback then finds the weak pointer expired.
    if (timeoutSource != 0) g_source_remove(timeoutSource);
    g_cancellable_cancel(cancellable);
    g_object_unref(cancellable);
    if (message != nullptr) g_object_unref(message);
  }
};

WsClient::WsClient() : impl_(std::make_unique<Impl>()) {}

WsClient::~WsClient() {
  if (impl_->connection != nullptr) {
    // The handlers go first: a "closed" signal during destruction would call shared_from_this() on
    // an object with no owners left and throw.
    g_signal_handlers_disconnect_by_data(impl_->connection, this);
    if (soup_websocket_connection_get_state(impl_->connection) == SOUP_WEBSOCKET_STATE_OPEN) {
      soup_websocket_connection_close(impl_->connection, SOUP_WEBSOCKET_CLOSE_GOING_AWAY, nullptr);
    }
    g_object_unref(impl_->connection);
  }
}

std::shared_ptr<WsClient> WsClient::connect(const std::string& url, const HeaderList& headers,
                                            unsigned connectTimeoutSeconds, Handlers handlers) {
  std::shared_ptr<WsClient> client(new WsClient());
  client->handlers_ = std::move(handlers);
  SoupMessage* message = soup_message_new("GET", url.c_str());
  if (message == nullptr) {
    std::weak_ptr<WsClient> weak = client;
    // Reported from the main loop, so connect() has already returned the client when
    // onConnectFailed runs. Status 0 stands for no HTTP answer.
    g_idle_add_once(
        [](gpointer data) {
          auto* held = static_cast<std::weak_ptr<WsClient>*>(data);
          if (auto self = held->lock(); self && self->handlers_.onConnectFailed) {
            // The handler runs from a copy because it may call close(), which empties handlers_
            // and would destroy the function while it runs. The other callbacks do the same.
            auto failed = self->handlers_.onConnectFailed;
            failed("not a valid address", 0);
          }
          delete held;
        },
        new std::weak_ptr<WsClient>(weak));
    return client;
  }
  // The service never redirects; following one would carry the cookie elsewhere.
  soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
  SoupMessageHeaders* requestHeaders = soup_message_get_request_headers(message);
  for (const auto& [name, value] : headers) soup_message_headers_append(requestHeaders, name.c_str(), value.c_str());

  // Applied on each connect because the session is shared and the trust setting may have changed
  // since the last one.
  TlsTrust::apply(G_OBJECT(session()));
  Impl& impl = *client->impl_;
  impl.message = message;  // the reference made above
  if (connectTimeoutSeconds > 0) {
    impl.timeoutSource = g_timeout_add_once(
        connectTimeoutSeconds * 1000,
        [](gpointer data) {
          auto* self = static_cast<WsClient*>(data);
          // The one-shot source is gone after this call, so its id is cleared to keep it from
          // being removed later. The cancel makes the pending connect finish with an error, and
          // that path does the reporting.
          self->impl_->timeoutSource = 0;
          self->impl_->timedOut = true;
          g_cancellable_cancel(self->impl_->cancellable);
        },
        client.get());
  }
  soup_session_websocket_connect_async(
      session(), message, nullptr, nullptr, G_PRIORITY_DEFAULT, impl.cancellable,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::weak_ptr<WsClient>> held(static_cast<std::weak_ptr<WsClient>*>(data));
        GError* error = nullptr;
        SoupWebsocketConnection* connection = soup_session_websocket_connect_finish(SOUP_SESSION(source), result, &error);
        std::shared_ptr<WsClient> self = held->lock();
        // The client was dropped while connecting. A connection that came through anyway is owned
        // by this callback, so it is closed and released here.
        if (!self) {
          if (connection != nullptr) {
            soup_websocket_connection_close(connection, SOUP_WEBSOCKET_CLOSE_GOING_AWAY, nullptr);
            g_object_unref(connection);
          }
          if (error != nullptr) g_error_free(error);
          return;
        }
        Impl& impl = *self->impl_;
        if (impl.timeoutSource != 0) {
          g_source_remove(impl.timeoutSource);
          impl.timeoutSource = 0;
        }
        if (connection == nullptr) {
          impl.connectFailed = true;
          // After a time-out the status is forced to 0; otherwise it is the HTTP status of the
          // refused upgrade, such as 401, or 0 when no answer came.
          const unsigned status = impl.timedOut ? 0 : static_cast<unsigned>(soup_message_get_status(impl.message));
          const std::string why = impl.timedOut ? "the connection timed out"
                                  : LoopbackGuard::refused(impl.message)
                                      ? "refused: the listener at this address is not this user's own"
                                      : (error != nullptr ? error->message : "the connection failed");
          if (error != nullptr) g_error_free(error);
          if (impl.closing) {
            self->finishClose();
          } else if (self->handlers_.onConnectFailed) {
            auto failed = self->handlers_.onConnectFailed;
            failed(why, status);
          }
          return;
        }
        impl.connection = connection;
        g_signal_connect(connection, "message",
                         G_CALLBACK(+[](SoupWebsocketConnection*, gint type, GBytes* bytes, gpointer data) {
                           auto* client = static_cast<WsClient*>(data);
                           if (type != SOUP_WEBSOCKET_DATA_TEXT || !client->handlers_.onText) return;
                           gsize size = 0;
                           const auto* chars = static_cast<const char*>(g_bytes_get_data(bytes, &size));
                           // Keeps the client alive until the handler returns, since the handler
                           // may release the last outside reference.
                           auto keep = client->shared_from_this();
                           auto onText = client->handlers_.onText;
                           onText(std::string(chars != nullptr ? chars : "", size));
                         }),
                         self.get());
        // Only reports; the end of the socket is taken from "closed".
        g_signal_connect(connection, "error", G_CALLBACK(+[](SoupWebsocketConnection*, GError* error, gpointer data) {
                           auto* client = static_cast<WsClient*>(data);
                           if (!client->handlers_.onError) return;
                           auto keep = client->shared_from_this();
                           auto onError = client->handlers_.onError;
                           onError(error != nullptr ? error->message : "socket error");
                         }),
                         self.get());
        g_signal_connect(connection, "closed", G_CALLBACK(+[](SoupWebsocketConnection*, gpointer data) {
                           auto* client = static_cast<WsClient*>(data);
                           auto keep = client->shared_from_this();
                           // Tells a close requested through close(), which ends in its
                           // completion, from an end the program did not ask for, which goes to
                           // onDone.
                           if (client->impl_->closing) {
                             client->finishClose();
                             return;
                           }
                           if (!client->handlers_.onDone) return;
                           auto onDone = client->handlers_.onDone;
                           onDone();
                         }),
                         self.get());
        // The signals are already connected, so the "closed" that follows reaches finishClose().
        // onOpen is skipped.
        if (impl.closing) {
          // close() came while connecting and the upgrade won the race.
          soup_websocket_connection_close(connection, SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
          return;
        }
        if (self->handlers_.onOpen) {
          auto onOpen = self->handlers_.onOpen;
          onOpen();
        }
      },
      new std::weak_ptr<WsClient>(client));
  return client;
}

bool WsClient::isOpen() const {
  return impl_->connection != nullptr && !impl_->closing &&
         soup_websocket_connection_get_state(impl_->connection) == SOUP_WEBSOCKET_STATE_OPEN;
}

bool WsClient::sendText(const std::string& text, std::string* error) {
  if (!isOpen()) {
    if (error != nullptr) *error = "the socket is not open";
    return false;
  }
  // A frame must be UTF-8; libsoup would fail the connection on anything else.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    if (error != nullptr) *error = "the text is not UTF-8";
    return false;
  }
  // g_utf8_validate() with a length also fails on a NUL byte, so c_str() passes the whole text.
  // True means handed to libsoup, not received by the peer.
  soup_websocket_connection_send_text(impl_->connection, text.c_str());
  return true;
}

// No strong reference is kept here, so the caller must hold the client until closed has run;
// releasing it earlier drops the completion.
void WsClient::close(std::function<void()> closed) {
  handlers_ = {};
  if (impl_->closing) {
    // A second close waits for the first one.
    if (closed) {
      // Chained in call order: a pending close(a) followed by close(b) runs a, then b. The first
      // may have come without a completion.
      auto first = std::move(impl_->closed);
      impl_->closed = [first = std::move(first), closed = std::move(closed)] {
        if (first) first();
        closed();
      };
    }
    return;
  }
  impl_->closing = true;
  impl_->closed = std::move(closed);
  if (impl_->connection == nullptr && !impl_->connectFailed) {
    // Still connecting: the cancelled connect ends in finishClose().
    g_cancellable_cancel(impl_->cancellable);
    return;
  }
  // A connect that failed has nothing left to close; neither has a closed connection.
  if (impl_->connection == nullptr ||
      soup_websocket_connection_get_state(impl_->connection) == SOUP_WEBSOCKET_STATE_CLOSED) {
    // Deferred so that closed does not run inside close() itself.
    std::weak_ptr<WsClient> weak = weak_from_this();
    g_idle_add_once(
        [](gpointer data) {
          std::unique_ptr<std::weak_ptr<WsClient>> held(static_cast<std::weak_ptr<WsClient>*>(data));
          if (auto self = held->lock()) self->finishClose();
        },
        new std::weak_ptr<WsClient>(weak));
    return;
  }
  if (soup_websocket_connection_get_state(impl_->connection) == SOUP_WEBSOCKET_STATE_OPEN) {
    soup_websocket_connection_close(impl_->connection, SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
  }
  // Closing: "closed" follows and runs finishClose().
}

void WsClient::finishClose() {
  // Moved out and cleared before the call, so a completion runs at most once even if it leads back
  // here.
  auto closed = std::move(impl_->closed);
  impl_->closed = nullptr;
  if (closed) closed();
}

}  // namespace moravin
