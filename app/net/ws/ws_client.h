// One WebSocket client connection over libsoup on the UI main loop: connects with the
// given headers and a connect time-out, delivers text frames, the end of the stream and
// errors to its handlers, sends text frames and closes. Certificates are verified as for
// every other connection, and ws:// reaches only the user's own listener (LoopbackGuard);
// no pings are sent. Knows no service: the caller decides what
// the frames mean. After detach() (or once the owner dropped it) no handler runs again.
// UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace moravin {

class WsClient final : public std::enable_shared_from_this<WsClient> {
 public:
  struct Handlers {
    std::function<void()> onOpen;                          // the upgrade succeeded
    // Refused, time-out, TLS. `status`: the HTTP status the server refused the upgrade
    // with; 0 when no answer came.
    std::function<void(const std::string& error, unsigned status)> onConnectFailed;
    std::function<void(const std::string& text)> onText;
    std::function<void()> onDone;                          // the stream ended (either side closed)
    std::function<void(const std::string& error)> onError; // an error on the open socket
  };
  using HeaderList = std::vector<std::pair<std::string, std::string>>;

  // Starts connecting to `url` (ws:// or wss://). The handlers run on later main-loop
  // turns, never inside connect().
  [[nodiscard]] static std::shared_ptr<WsClient> connect(const std::string& url, const HeaderList& headers,
                                                         unsigned connectTimeoutSeconds, Handlers handlers);

  WsClient(const WsClient&) = delete;
  WsClient& operator=(const WsClient&) = delete;
  ~WsClient();

  // True while the connection reports itself open.
  [[nodiscard]] bool isOpen() const;
  // Sends one text frame; false (with `error`) when the connection is not open.
  bool sendText(const std::string& text, std::string* error = nullptr);
  // Stops connecting or closes the open connection; `closed` runs once it is closed (on
  // a later turn; at once when nothing was open). No other handler runs afterwards.
  void close(std::function<void()> closed = nullptr);
  // No handler runs from now on; the connection itself is left as it is.
  void detach() { handlers_ = {}; }

 private:
  struct Impl;
  WsClient();
  void finishClose();

  Handlers handlers_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace moravin
