/*
 * Carries method calls by name to channels and brings each answer back through a callback that
 * runs at most once. send queues a call on the GLib main loop, sendNow looks the channel up and
 * dispatch passes the call to its current handler. That handler answers at once through the
 * MethodCall, or calls defer and answers later through a MethodResponder; either object reports
 * notImplemented if it goes away unanswered. While a handler is set, the messenger shares
 * ownership of the channel. Queued calls hold a plain pointer to the messenger, which must outlive
 * them.
 */
#include "embedder/method_channel.h"

#include <glib.h>

namespace embedder {

MethodResponse MethodResponse::success(Value result) {
  MethodResponse r;
  r.kind_ = Kind::success;
  r.result_ = std::move(result);
  return r;
}

// The details travel in result_, the field success uses for its value, so a reader has to look at
// the kind first.
MethodResponse MethodResponse::error(std::string code, std::string message, Value details) {
  MethodResponse r;
  r.kind_ = Kind::error;
  r.code_ = std::move(code);
  r.message_ = std::move(message);
  r.result_ = std::move(details);
  return r;
}

MethodResponse MethodResponse::notImplemented() { return MethodResponse{}; }

MethodCall::MethodCall(std::string method, Value args, ResponseCallback reply)
    : method_(std::move(method)), args_(std::move(args)), reply_(std::move(reply)) {}

MethodCall::~MethodCall() {
  // Every call gets exactly one answer, even when the handler forgot it.
  if (reply_) respond(MethodResponse::notImplemented());
}

// True only for the first answer; a second one, or one given after defer, is dropped with false.
bool MethodCall::respond(const MethodResponse& response) {
  if (!reply_) return false;
  // The reply is taken out and cleared before it runs, so a callback that comes back to this call
  // finds nothing left to answer. The explicit nullptr matters because a moved-from callback need
  // not test as empty.
  ResponseCallback reply = std::move(reply_);
  reply_ = nullptr;
  reply(response);
  return true;
}

// Moves the duty to answer into the returned responder, which leaves the destructor here with
// nothing to send. After an answer or an earlier defer the result is an empty responder, whose
// respond returns false.
MethodResponder MethodCall::defer() {
  if (!reply_) return MethodResponder{};
  MethodResponder responder(std::move(reply_));
  reply_ = nullptr;
  return responder;
}

// Shared by the copies of one responder: the first respond on any copy uses up the reply, and the
// last copy to go sends notImplemented if none did.
struct MethodResponder::State {
  ResponseCallback reply;
  ~State() {
    if (reply) reply(MethodResponse::notImplemented());
  }
};

MethodResponder::MethodResponder(ResponseCallback reply) : state_(std::make_shared<State>()) {
  state_->reply = std::move(reply);
}

bool MethodResponder::respond(const MethodResponse& response) const {
  if (!state_ || !state_->reply) return false;
  ResponseCallback reply = std::move(state_->reply);
  state_->reply = nullptr;
  reply(response);
  return true;
}

// Channels have to live in a shared_ptr, since setting a handler calls shared_from_this.
std::shared_ptr<MethodChannel> MethodChannel::create(Messenger& messenger, std::string name) {
  return std::shared_ptr<MethodChannel>(new MethodChannel(messenger, std::move(name)));
}

MethodChannel::MethodChannel(Messenger& messenger, std::string name)
    : messenger_(messenger), name_(std::move(name)) {}

MethodChannel::~MethodChannel() { clearHandler(); }

// The destroy notify is skipped for null user data. The messenger's entry stays as it is; the
// setters attach or detach afterwards.
void MethodChannel::clearHandler() {
  if (destroy_ && userData_) destroy_(userData_);
  cHandler_ = nullptr;
  userData_ = nullptr;
  destroy_ = nullptr;
  handler_ = nullptr;
}

// Replaces a handler of either kind. The old user data is destroyed before the new is stored, so
// the new must not depend on the old. A null handler detaches the channel.
void MethodChannel::setMethodCallHandler(Handler handler, gpointer user_data, GDestroyNotify destroy) {
  clearHandler();
  cHandler_ = handler;
  userData_ = user_data;
  destroy_ = destroy;
  if (handler) {
    messenger_.attach(name_, shared_from_this());
  } else {
    // Detaching comes last because it may release the last reference to this channel.
    messenger_.detach(name_, this);
  }
}

void MethodChannel::setHandler(std::function<void(MethodCall&)> handler) {
  clearHandler();
  handler_ = std::move(handler);
  if (handler_) {
    messenger_.attach(name_, shared_from_this());
  } else {
    messenger_.detach(name_, this);
  }
}

void MethodChannel::invokeMethod(const std::string& method, Value args, ResponseCallback callback) {
  messenger_.send(name_, method, std::move(args), std::move(callback));
}

// With no handler set the call stays unanswered here, and its destructor then sends
// notImplemented.
void MethodChannel::dispatch(MethodCall& call) {
  if (cHandler_) {
    cHandler_(this, &call, userData_);
  } else if (handler_) {
    handler_(call);
  }
}

Messenger::~Messenger() {
  // Channels may hold user data whose destroy notify must run while we exist.
  auto channels = std::move(channels_);
  // Destroy notifies run while this local map is cleared, not while the member itself is being
  // destroyed.
  channels.clear();
}

// A channel already attached under the name is replaced, and the messenger gives up its reference
// to it.
void Messenger::attach(const std::string& channel, std::shared_ptr<MethodChannel> handler) {
  channels_[channel] = std::move(handler);
}

// The pointer is compared as well as the name, so a channel that was replaced cannot remove its
// successor.
void Messenger::detach(const std::string& channel, const MethodChannel* handler) {
  auto it = channels_.find(channel);
  if (it != channels_.end() && it->second.get() == handler) channels_.erase(it);
}

bool Messenger::hasHandler(const std::string& channel) const { return channels_.count(channel) != 0; }

void Messenger::sendNow(const std::string& channel, const std::string& method, Value args,
                        ResponseCallback callback) {
  auto it = channels_.find(channel);
  // The call owns the callback from here on; unless the handler defers, it is answered by the time
  // this function returns.
  MethodCall call(method, std::move(args), std::move(callback));
  if (it == channels_.end()) {
    call.respond(MethodResponse::notImplemented());
    return;
  }
  std::shared_ptr<MethodChannel> target = it->second;  // survives a handler that detaches itself
  target->dispatch(call);
}

namespace {
// Holds its own copies of the names, because the caller's strings may be gone when the main loop
// gets to the call.
struct PendingCall {
  Messenger* messenger;
  std::string channel;
  std::string method;
  Value args;
  ResponseCallback callback;
};
}  // namespace

void Messenger::send(const std::string& channel, const std::string& method, Value args,
                     ResponseCallback callback) {
  auto* pending = new PendingCall{this, channel, method, std::move(args), std::move(callback)};
  // Default priority puts calls ahead of ordinary idle work. The destroy notify frees the record
  // after the single run, and also if the source is removed before it ran.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* p = static_cast<PendingCall*>(data);
        p->messenger->sendNow(p->channel, p->method, std::move(p->args), std::move(p->callback));
        return G_SOURCE_REMOVE;
      },
      pending, [](gpointer data) { delete static_cast<PendingCall*>(data); });
}

}  // namespace embedder
