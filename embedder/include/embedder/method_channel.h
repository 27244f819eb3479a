// Named method channels between the application code and the native plug-ins,
// in-process and on the GTK main thread. A call is delivered on a later
// main-loop turn; its response reaches the caller's callback exactly once.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>
#include <string>

#include "embedder/value.h"

namespace embedder {

class Messenger;
class MethodChannel;

// The answer to one call: success with a value, an error, or not implemented.
class MethodResponse {
 public:
  enum class Kind { success, error, notImplemented };

  static MethodResponse success(Value result = {});
  static MethodResponse error(std::string code, std::string message = {}, Value details = {});
  static MethodResponse notImplemented();

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] const Value& result() const { return result_; }
  [[nodiscard]] const std::string& errorCode() const { return code_; }
  [[nodiscard]] const std::string& errorMessage() const { return message_; }
  [[nodiscard]] const Value& errorDetails() const { return result_; }

 private:
  Kind kind_ = Kind::notImplemented;
  Value result_;
  std::string code_;
  std::string message_;
};

using ResponseCallback = std::function<void(const MethodResponse&)>;

// The answer of a call whose handler answers after it has returned (when an
// asynchronous operation completes). Copyable; the first respond() answers, later
// ones return false. When the last copy goes without an answer, the caller gets
// not implemented, so no call is left waiting forever.
class MethodResponder {
 public:
  MethodResponder() = default;
  explicit MethodResponder(ResponseCallback reply);

  bool respond(const MethodResponse& response) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// One incoming call. respond() may be called once while the handler runs; a
// handler that answers later takes a responder with defer(). A call left
// without an answer or a responder answers not implemented.
class MethodCall {
 public:
  MethodCall(std::string method, Value args, ResponseCallback reply);
  ~MethodCall();
  MethodCall(const MethodCall&) = delete;
  MethodCall& operator=(const MethodCall&) = delete;

  [[nodiscard]] const std::string& name() const { return method_; }
  [[nodiscard]] const Value& args() const { return args_; }
  // Returns false when a response was already sent.
  bool respond(const MethodResponse& response);
  // Hands the answer to a responder that outlives this call; an empty responder
  // when the call was already answered or deferred.
  [[nodiscard]] MethodResponder defer();

 private:
  std::string method_;
  Value args_;
  ResponseCallback reply_;
};

// A channel end. The handler receives every call sent to this channel's name.
class MethodChannel : public std::enable_shared_from_this<MethodChannel> {
 public:
  using Handler = void (*)(MethodChannel* channel, MethodCall* call, gpointer user_data);

  // The channel is owned by the returned pointer and by the messenger while a
  // handler is installed.
  static std::shared_ptr<MethodChannel> create(Messenger& messenger, std::string name);
  ~MethodChannel();
  MethodChannel(const MethodChannel&) = delete;
  MethodChannel& operator=(const MethodChannel&) = delete;

  // C-style handler with user data; destroy(user_data) runs when the handler is
  // replaced or the channel goes away.
  void setMethodCallHandler(Handler handler, gpointer user_data, GDestroyNotify destroy);
  // C++ handler; nullptr removes it.
  void setHandler(std::function<void(MethodCall&)> handler);

  // Calls the method on the peer that handles this channel's name.
  void invokeMethod(const std::string& method, Value args, ResponseCallback callback);

  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] Messenger& messenger() const { return messenger_; }

  // Used by the messenger to deliver a call.
  void dispatch(MethodCall& call);

 private:
  MethodChannel(Messenger& messenger, std::string name);
  void clearHandler();

  Messenger& messenger_;
  std::string name_;
  Handler cHandler_ = nullptr;
  gpointer userData_ = nullptr;
  GDestroyNotify destroy_ = nullptr;
  std::function<void(MethodCall&)> handler_;
};

// Routes calls by channel name. Main thread only.
class Messenger {
 public:
  Messenger() = default;
  ~Messenger();
  Messenger(const Messenger&) = delete;
  Messenger& operator=(const Messenger&) = delete;

  // Sends a call to the channel registered under `channel`; the callback gets
  // not implemented when nobody handles it. Delivery is on a later main-loop turn.
  void send(const std::string& channel, const std::string& method, Value args, ResponseCallback callback);
  // Same, but delivered inside this call (for callers that cannot wait a turn).
  void sendNow(const std::string& channel, const std::string& method, Value args, ResponseCallback callback);

  [[nodiscard]] bool hasHandler(const std::string& channel) const;

  // Called by MethodChannel.
  void attach(const std::string& channel, std::shared_ptr<MethodChannel> handler);
  void detach(const std::string& channel, const MethodChannel* handler);

 private:
  std::map<std::string, std::shared_ptr<MethodChannel>> channels_;
};

}  // namespace embedder
