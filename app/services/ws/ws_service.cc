/*
 * Keeps a single socket slot, shared by the account's notification socket and the sign-in relay,
 * and turns their frames into WsEvent messages on the bus. Opening goes through startSocket, which
 * numbers the socket so that callbacks of a replaced one are ignored. A lost notification socket
 * is closed and reopened after a delay, while a lost relay just leaves the slot closed. A second
 * counter, epoch_, moves with the requests to open or close, so a delayed step can tell that it
 * has been overtaken.
 */
#include "services/ws/ws_service.h"

#include <glib.h>

#include <charconv>

#include "framework/event.h"
#include "net/http/base_client.h"
#include "net/http/reply_decoder.h"
#include "net/http/service_reach.h"
#include "net/package_info.h"
#include "net/service_hosts.h"
#include "net/url_global.h"
#include "net/ws/ws_client.h"
#include "services/auth/auth_service.h"
#include "services/connect/connect_service.h"
#include "utils/device_util/device_util.h"
#include "utils/json_depth.h"
#include "utils/log_redact.h"
#include "utils/logger.h"

namespace moravin {
namespace {

constexpr const char* kTopic = "ws";
// The status of an upgrade refused for its cookie: the session it names has ended.
constexpr unsigned kUnauthorised = 401;

// GUri is reference counted, so it is released with g_uri_unref; the early returns in socketBase
// then need no cleanup of their own.
struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

std::string statusName(WsConnectStatus status) { return std::string(wsConnectStatusName(status)); }

bool tooDeep(const std::string& text) {
  return jsonNestingDepth(text, WsMessage::kMaxFrameDepth) > WsMessage::kMaxFrameDepth;
}

std::string tooDeepForLog(const std::string& text) {
  return "(a frame nested too deeply, " + std::to_string(text.size()) + " bytes)";
}

// A frame as it may be logged, its nesting checked already (masking walks the value level
// by level): relay codes, keys and readiness data masked, then every sensitive member as
// everywhere else.
std::string masked(const std::string& text) {
  // The ordered type keeps the members in the order they arrived, so the log line reads like the
  // frame.
  auto json = nlohmann::ordered_json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return LogRedact::text(text);
  std::function<void(nlohmann::ordered_json&, int)> mask = [&](nlohmann::ordered_json& node, int depth) {
    if (!node.is_object() || depth > WsMessage::kMaxDepth) return;
    const auto type = node.find("type");
    if (type != node.end() && type->is_string() &&
        (*type == "login" || *type == "loginready" || *type == "loginunavailable") &&
        node.contains("data")) {
      // The whole value is replaced, whatever its type, before the general masking runs on the
      // rest.
      node["data"] = LogRedact::kMask;
    }
    if (const auto ext = node.find("ext"); ext != node.end() && ext->is_array()) {
      for (auto& inner : *ext) mask(inner, depth + 1);
    }
  };
  mask(json, 0);
  // The replace handler puts a substitute character for invalid UTF-8; the default handler would
  // throw from a mere log call.
  return LogRedact::json(json).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The whole text must be one number that fits 64 bits: "12" and "-5" are read, while "", "12a", "
// 12", "+5" and an overflowing number give nothing.
std::optional<std::int64_t> decimal(const std::string& text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Appends the events of a message, then those of its "ext" entries, depth first. The type decides
// first: timestamps are looked at only when the type is none of those named here, so one on a
// "relogin" message is ignored. `failed` stops the walk at every level, but events already
// appended stay in `out`.
void collect(const WsMessage& message, const std::string* relayCid, std::vector<WsEvent>& out, std::string* error,
             bool& failed) {
  const std::string type = message.type.value_or("");
  if (type == "relogin") {
    out.push_back({WsEventState::relogin, nullptr, {}});
  } else if (type == "groupinfo") {
    out.push_back({WsEventState::groupinfo, message.data, {}});
  } else if (type == "login" || type == "loginready" || type == "loginunavailable") {
    // Only the relay that was asked for may deliver a sign-in.
    if (relayCid != nullptr) {
      const WsEventState state = type == "login"        ? WsEventState::login
                                 : type == "loginready" ? WsEventState::loginready
                                                        : WsEventState::loginunavailable;
      out.push_back({state, message.data, *relayCid});
    } else {
      Logger::warning(kTopic, "WsService: a {} message outside the sign-in relay was dropped", type);
    }
  } else {
    const std::pair<const std::optional<std::string>*, WsEventState> stamps[] = {
        {&message.sync, WsEventState::sync},
        {&message.event, WsEventState::event},
        {&message.note, WsEventState::note},
        {&message.subs, WsEventState::subs},
        {&message.config, WsEventState::config}};
    // One message may give several events, in the order of this table. With sync "12", note "" and
    // subs "7" the result is a sync event of 12 and a subs event of 7, as an empty text counts as
    // unset.
    for (const auto& [text, state] : stamps) {
      if (!*text || (*text)->empty()) continue;
      const auto value = decimal(**text);
      if (!value) {
        if (error != nullptr) *error = "\"" + std::string(wsEventStateName(state)) + "\" is not a decimal integer";
        failed = true;
        return;
      }
      out.push_back({state, *value, {}});
    }
  }
  for (const auto& inner : message.ext) {
    collect(inner, relayCid, out, error, failed);
    if (failed) return;
  }
}

}  // namespace

WsService::WsService(Event& bus) : WsService(bus, Options()) {}
WsService::WsService(Event& bus, Options options) : bus_(bus), options_(options) {}

// The sockets' handlers hold a plain `this`, so the socket in the slot and those still closing are
// both detached before the object goes.
WsService::~WsService() {
  if (socket_) socket_->detach();
  for (const auto& socket : closing_) socket->detach();
}

void WsService::onInit() {
  if (ConnectService* connect = ConnectService::maybe()) {
    lifetime().add(connect->signalOnlineChanged().connect([this](bool online) { onOnlineChanged(online); }));
  }
  lifetime().add(ServiceReach::signalAnswered().connect([this](bool) { onServiceAnswered(); }));
}

// The timer goes first, so no reconnection starts during the shutdown. The status is left as it is
// and no connect event is fired from here.
void WsService::onClose() {
  reconnectTimer_.disconnect();
  if (socket_) socket_->detach();
  socket_.reset();
  for (const auto& socket : closing_) socket->detach();
  closing_.clear();
}

// Without a connectivity service the answer is offline, and neither openWs nor openLoginWs opens
// anything.
bool WsService::online() const {
  const ConnectService* connect = ConnectService::maybe();
  return connect != nullptr && connect->isOnline();
}

// The new status is stored before the event is fired, so a listener that asks for it sees the new
// one. Only entering or leaving "connected" is told on the bus: connecting to closed, as after a
// failed try, is logged and nothing more.
void WsService::setConnectStatus(WsConnectStatus status) {
  const WsConnectStatus old = status_;
  status_ = status;
  Logger::info(kTopic, "WsService setConnectStatus oldConnectStatus {} connectStatus = {}", statusName(old),
               statusName(status));
  if (status == WsConnectStatus::connected && old != WsConnectStatus::connected) {
    bus_.fire(WsEvent{WsEventState::connect, true, {}});
  } else if (old == WsConnectStatus::connected && status != WsConnectStatus::connected) {
    bus_.fire(WsEvent{WsEventState::connect, false, {}});
  }
}

// Runs on the open callback and again for every frame, so the early return makes repeats harmless.
// Beyond the status, it closes the account of the outage: the failure count and the reconnection
// count start from 0, and the next loss gets the quick delays again.
void WsService::onConnected() {
  if (status_ == WsConnectStatus::connected) return;
  if (failedTries_ > 0) {
    Logger::warning(kTopic, "WsService: connected again after {} failed tries in {} s", failedTries_,
                    (g_get_monotonic_time() - failingSinceUs_) / 1'000'000);
    failedTries_ = 0;
  }
  // From here on an ending that nobody asked for counts as a loss, and onWsDone reconnects.
  manualClose_ = false;
  setConnectStatus(WsConnectStatus::connected);
  reconnects_ = 0;
  slowTold_ = false;
}

// Derives the socket's address from an http or https host, without a query, so that callers append
// their own. An https host with the path "/a/" and no port gives wss, port 443 and the path
// "/a/ws"; an http one gives ws. On refusal nothing is returned and `why`, when given, holds the
// reason.
std::optional<std::string> WsService::socketBase(std::string_view notificationHost, std::string* why) {
  auto fail = [why](const char* reason) -> std::optional<std::string> {
    if (why != nullptr) *why = reason;
    return std::nullopt;
  };
  std::string host(notificationHost);
  if (host.empty()) return fail("no notification host");
  if (host.back() != '/') host += '/';
  // The cookie goes only where account secrets may go.
  if (!ServiceHosts::isServiceUrl(host)) return fail("the notification host is not one of the service's");
  UriPtr uri(g_uri_parse(host.c_str(), G_URI_FLAGS_NONE, nullptr));
  if (!uri) return fail("the notification host is not an address");
  const std::string scheme = g_uri_get_scheme(uri.get());
  const bool secure = g_ascii_strcasecmp(scheme.c_str(), "https") == 0;
  if (!secure && g_ascii_strcasecmp(scheme.c_str(), "http") != 0) return fail("the notification host is not https");
  int port = g_uri_get_port(uri.get());
  // GLib reports a missing port as -1. For plain http it stays -1, and the built address then
  // names no port.
  if (port < 0 && secure) port = 443;
  std::string path = g_uri_get_path(uri.get());
  while (!path.empty() && path.back() == '/') path.pop_back();
  path += "/ws";
  UriPtr built(g_uri_build(G_URI_FLAGS_NONE, secure ? "wss" : "ws", nullptr, g_uri_get_host(uri.get()), port,
                           path.c_str(), nullptr, nullptr));
  // The text is allocated by GLib and belongs to the caller, so it is copied and then freed.
  char* text = g_uri_to_string(built.get());
  std::string out(text);
  g_free(text);
  return out;
}

std::optional<std::string> WsService::notificationUrl(const Account& account, std::string* why) {
  auto base = socketBase(account.notificationHost, why);
  if (!base) return std::nullopt;
  // Every value is encoded on its own: a name holding "&" or "#" stays one value.
  return *base + "?uname=" + UrlGlobal::encodeComponent(account.uFullname) +
         "&pcname=" + UrlGlobal::encodeComponent(DeviceUtil::getDeviceName()) +
         "&client=" + UrlGlobal::encodeComponent(DeviceUtil::getPlatformLowerCase()) +
         "&version=" + UrlGlobal::encodeComponent(PackageInfo::versionWithBuild());
}

// Opens the notification socket if the account, the network and the slot allow it, and otherwise
// returns without scheduling another try. Callers may therefore call it freely, from a timer or on
// a network change.
void WsService::openWs() {
  Logger::info(kTopic, "WsService openWs connectStatus = {}", statusName(status_));
  const AuthService* auth = AuthService::maybe();
  if (auth == nullptr || !auth->isSignedIn() || !online()) return;
  // The status is that of the slot, not of one kind of socket: a relay that is connecting or
  // connected also keeps the notification socket from opening.
  if (status_ == WsConnectStatus::connected || status_ == WsConnectStatus::connecting) return;
  const Account& account = *auth->currentAccount();
  if (account.notificationHost.empty()) return;
  // Everything is checked before the state moves, so a socket that cannot be opened
  // never leaves the slot "connecting".
  const std::optional<std::string> cookie = auth->syncCookie();
  if (!cookie || cookie->empty()) {
    Logger::warning(kTopic, "WsService openWs: no sync cookie for this mode; not opened");
    return;
  }
  std::string why;
  const std::optional<std::string> url = notificationUrl(account, &why);
  if (!url) {
    Logger::warning(kTopic, "WsService openWs: {}; not opened", why);
    return;
  }
  // Moved only once the checks have passed, so an attempt that was refused does not overtake a
  // reconnection already waiting.
  ++epoch_;
  reconnectTimer_.disconnect();
  Logger::info(kTopic, "WsService connecting to {} with cookie: {}", LogRedact::text(*url),
               std::string(LogRedact::kMask));
  // onServiceAnswered measures from this moment to space out its early tries.
  lastOpenUs_ = g_get_monotonic_time();
  // Remembered because the account or mode may change before the answer comes; onConnectFailed
  // compares the two before it ends a session.
  openedFor_ = SyncAccountState::current();
  startSocket(Kind::notification, *url, {{"cookie", *cookie}}, {});
}

// Opens the relay for `cid`, taking the slot from whatever holds it. It needs the network but no
// signed-in account. A connected socket is closed first and this method is called again from the
// close callback, by then with the status "closed".
void WsService::openLoginWs(const std::string& cid) {
  Logger::info(kTopic, "WsService openLoginWs connectStatus = {}", statusName(status_));
  if (!online()) return;
  ++epoch_;
  reconnectTimer_.disconnect();
  if (status_ == WsConnectStatus::connected) {
    // The relay takes the slot once the connected socket has closed; a newer request
    // made meanwhile wins.
    const std::uint64_t epoch = epoch_;
    // If this request made epoch_ 5 and a newer one makes it 6 before the socket has closed, the
    // callback finds 5 against 6 and leaves the slot to the newer one.
    detachSocket(lifetime().wrap([this, cid, epoch] {
      if (epoch == epoch_ && status_ == WsConnectStatus::closed) openLoginWs(cid);
    }));
    return;
  }
  std::string why;
  // The host comes from the general settings and not from an account, and the relay is started
  // with no headers, so no cookie goes with it.
  const std::optional<std::string> base = socketBase(UrlGlobal::getNotificationHost(), &why);
  if (!base) {
    Logger::warning(kTopic, "WsService openLoginWs: {}; not opened", why);
    return;
  }
  const std::string url = *base + "?ac=login&cid=" + UrlGlobal::encodeComponent(cid);
  Logger::info(kTopic, "WsService connecting the sign-in relay to {}", LogRedact::text(url));
  // A socket still connecting (a relay asked for earlier, or the notification socket)
  // is replaced: the newest request owns the slot.
  startSocket(Kind::relay, url, {}, cid);
}

// The order matters: detachSocket clears relayCid_ and sets the status to closed, so the old
// socket has to leave before the new one's status, kind and cid are set.
void WsService::startSocket(Kind kind, const std::string& url,
                            const std::vector<std::pair<std::string, std::string>>& headers, const std::string& cid) {
  if (socket_) detachSocket(nullptr);
  setConnectStatus(WsConnectStatus::connecting);
  // Each handler keeps a copy of its number. Once socket 8 has replaced socket 7, a late frame or
  // error from 7 no longer matches serial_ and is dropped.
  const std::uint64_t serial = ++serial_;
  kind_ = kind;
  relayCid_ = kind == Kind::relay ? cid : std::string();
  WsClient::Handlers handlers;
  handlers.onOpen = [this, serial] {
    if (serial == serial_) onConnected();
  };
  handlers.onConnectFailed = [this, serial](const std::string& error, unsigned status) {
    onConnectFailed(serial, error, status);
  };
  handlers.onText = [this, serial](const std::string& text) { onWsMessage(serial, text); };
  handlers.onDone = [this, serial] { onWsDone(serial); };
  handlers.onError = [this, serial](const std::string& error) { onWsError(serial, error); };
  socket_ = WsClient::connect(url, headers, options_.connectTimeoutSeconds, std::move(handlers));
}

// Empties the slot at once but lets the socket finish closing in its own time. The status is
// already closed when this returns, while `closed` runs later, when the socket reports its end.
void WsService::detachSocket(std::function<void()> closed) {
  if (socket_) {
    std::shared_ptr<WsClient> socket = std::move(socket_);
    socket_.reset();
    // Holds the socket alive until its close callback, which takes it off the list again. The
    // callback captures a raw pointer, used only to find the entry, so it does not itself keep the
    // socket alive.
    closing_.push_back(socket);
    WsClient* raw = socket.get();
    socket->close(lifetime().wrap([this, raw, closed = std::move(closed)] {
      std::erase_if(closing_, [raw](const auto& held) { return held.get() == raw; });
      if (closed) closed();
    }));
  } else if (closed) {
    // With no socket to wait for, the callback still comes from a later main-loop turn, after the
    // status below has been set.
    lifetime().idle(std::move(closed));
  }
  relayCid_.clear();
  setConnectStatus(WsConnectStatus::closed);
}

// The deliberate close: moving epoch_ and stopping the timer cancel a reconnection, whether it
// waits for the old socket to close or for its delay.
void WsService::closeWs(std::function<void()> closed) {
  if (failedTries_ > 0) {
    Logger::info(kTopic, "WsService: closed after {} failed tries", failedTries_);
    failedTries_ = 0;
  }
  // Stays set until the next connection, so that onWsDone does not answer this close with a
  // reconnection.
  manualClose_ = true;
  ++epoch_;
  reconnectTimer_.disconnect();
  detachSocket(std::move(closed));
}

// Reconnects in two waits: first for the old socket to close, then for the delay. epoch_ is only
// read here, so an openWs, openLoginWs or closeWs that moves it during the first wait takes
// precedence.
void WsService::closeWsAndReconnect() {
  const std::uint64_t epoch = epoch_;
  detachSocket(lifetime().wrap([this, epoch] {
    // Only when nothing opened or closed the slot meanwhile.
    if (epoch != epoch_ || status_ != WsConnectStatus::closed) return;
    unsigned delayMs = options_.reconnectDelayMs;
    // The first kMaxReconnects losses in a row use the quick delay and later ones the slow delay.
    // The count goes back to 0 only in onConnected, so a try that fails does not renew the quick
    // ones.
    if (reconnects_ < kMaxReconnects) {
      ++reconnects_;
    } else {
      // Waiting for a focus or a restore would leave a device in the background deaf to
      // pushes for good: keep trying, slowly. Told once, as the slow tries begin.
      if (!slowTold_) {
        Logger::info(kTopic, "WsService: {} quick reconnections failed; trying again in {} s until it connects",
                     reconnects_, options_.slowReconnectDelayMs / 1000);
        slowTold_ = true;
      }
      delayMs = options_.slowReconnectDelayMs;
    }
    // openWs checks account, network and slot afresh when the timer fires, since they may have
    // changed during the delay.
    reconnectTimer_ = lifetime().timeout(delayMs, [this] { openWs(); });
  }));
}

void WsService::onServiceAnswered() {
  // Acts only when the quick tries are used up and a timer is still waiting. Before that the next
  // try is near anyway, and without a timer no reconnection is due.
  if (reconnects_ < kMaxReconnects || !reconnectTimer_.connected()) return;
  // Requests come in bursts (a sync's pages): one early try per quick delay is enough.
  if (g_get_monotonic_time() - lastOpenUs_ < static_cast<std::int64_t>(options_.reconnectDelayMs) * 1000) return;
  Logger::info(kTopic, "WsService: the service answers; reconnecting now");
  reconnectTimer_.disconnect();
  openWs();
}

// A text that cannot go now is dropped, not queued for the next connection. Both the slot's status
// and the socket's own state must say it is open.
void WsService::sendMessage(const std::string& text) {
  if (!socket_ || status_ != WsConnectStatus::connected || !isWsConnected()) return;
  Logger::info(kTopic, "sendMessage {}", tooDeep(text) ? tooDeepForLog(text) : masked(text));
  std::string error;
  if (!socket_->sendText(text, &error)) Logger::warning(kTopic, "WsService sendMessage failed: {}", error);
}

bool WsService::isWsConnected() const { return socket_ && socket_->isOpen(); }

void WsService::onWsMessage(std::uint64_t serial, const std::string& text) {
  if (serial != serial_) return;
  // A frame proves that the connection works, so it counts as connected even if the open callback
  // has not come. This stands before the decoding, so an unreadable frame counts too.
  onConnected();
  // One nesting check for the log and the decoding: a frame too deep is neither parsed nor logged.
  if (tooDeep(text)) {
    Logger::info(kTopic, "WsService onWsMessage: {}", tooDeepForLog(text));
    Logger::warning(kTopic, "WsService parse dara error: the frame is nested too deeply");
    return;
  }
  Logger::info(kTopic, "WsService onWsMessage: {}", masked(text));
  std::string error;
  int droppedLevels = 0;
  // Parsed here rather than through WsMessage::fromText, which would repeat the nesting check made
  // above.
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  const std::optional<WsMessage> message =
      json.is_discarded() ? std::nullopt : WsMessage::fromJson(json, &error, &droppedLevels);
  if (json.is_discarded()) error = "not JSON";
  if (!message) {
    Logger::warning(kTopic, "WsService parse dara error: {}", error);
    return;
  }
  if (droppedLevels > 0) {
    Logger::warning(kTopic, "WsService: \"ext\" nested deeper than {} levels; the deeper part was dropped",
                    WsMessage::kMaxDepth);
  }
  const std::string cid = relayCid_;
  // A null cid marks the notification socket and makes the reader drop sign-in messages. The loop
  // below does the reverse for a relay, so each kind of socket delivers only its own notices.
  const std::vector<WsEvent> events = procData(*message, kind_ == Kind::relay ? &cid : nullptr, &error);
  // A relay carries nothing but the sign-in notices: it speaks for no account.
  for (const WsEvent& event : events) {
    if (kind_ == Kind::relay && event.state != WsEventState::login && event.state != WsEventState::loginready &&
        event.state != WsEventState::loginunavailable) {
      Logger::warning(kTopic, "WsService: a {} notice on the sign-in relay was dropped", wsEventStateName(event.state));
      continue;
    }
    bus_.fire(event);
  }
  // A bad timestamp does not undo what came before it: with sync "12" and event "x" the sync event
  // has been fired by now, and only the fault is logged.
  if (!error.empty()) Logger::warning(kTopic, "WsService parse dara error: {}", error);
}

// Touches neither the slot nor the bus. The returned list may be partial; a caller learns that
// only from `error`.
std::vector<WsEvent> WsService::procData(const WsMessage& message, const std::string* relayCid, std::string* error) {
  std::vector<WsEvent> events;
  bool failed = false;
  collect(message, relayCid, events, error, failed);
  return events;
}

void WsService::onWsDone(std::uint64_t serial) {
  if (serial != serial_) return;
  if (kind_ == Kind::relay) {
    Logger::info(kTopic, "WsService: the sign-in relay ended");
    detachSocket(nullptr);
    return;
  }
  Logger::info(kTopic, "WsService onWsDone, manualClose: {}", manualClose_);
  // A close asked for through closeWs ends here for good; an ending from the other side goes on to
  // a reconnection.
  if (!manualClose_) {
    closeWsAndReconnect();
  } else {
    detachSocket(nullptr);
  }
}

// A relay is given up on an error, since its key belongs to one sign-in attempt; the notification
// socket is closed and tried again.
void WsService::onWsError(std::uint64_t serial, const std::string& error) {
  if (serial != serial_) return;
  if (kind_ == Kind::relay) {
    Logger::warning(kTopic, "WsService onLoginWsError: {}", LogRedact::text(error));
    detachSocket(nullptr);
    return;
  }
  Logger::warning(kTopic, "WsService onWsError: {}", LogRedact::text(error));
  closeWsAndReconnect();
}

// `status` is the HTTP status of a refused upgrade, with 0 read as none and left out of the log. A
// relay ends here. The notification socket is tried again, unless a 401 concerns the account and
// mode now in use.
void WsService::onConnectFailed(std::uint64_t serial, const std::string& error, unsigned status) {
  if (serial != serial_) return;
  const std::string why = LogRedact::text(error) + (status != 0 ? " (" + std::to_string(status) + ")" : std::string());
  if (kind_ == Kind::relay) {
    Logger::warning(kTopic, "WsService connect failed: {}", why);
  } else if (failedTries_++ == 0) {
    // A night without the network is one line of the log, and its end another
    // (onConnected); the tries between show only in the debug output.
    failingSinceUs_ = g_get_monotonic_time();
    Logger::warning(kTopic, "WsService connect failed: {}; trying again until it connects", why);
  } else {
    Logger::debug(kTopic, "WsService connect failed again: {}", why);
  }
  if (kind_ == Kind::relay) {
    detachSocket(nullptr);  // the sign-in page starts a new relay when the user retries
    return;
  }
  if (status == kUnauthorised) {
    // Only for the account and mode the socket was opened for: a refusal of an earlier
    // one's cookie ends nobody's session, and the socket opens again with the current one.
    if (openedFor_ == SyncAccountState::current()) {
      Logger::info(kTopic, "WsService: the service refused the socket's session; signing out");
      // Closed before the session is ended, so that no reconnection with the refused cookie is
      // left waiting.
      closeWs();
      BaseClient::tokenInvalid();
      return;
    }
    Logger::info(kTopic, "WsService: a session refused for an earlier account or mode, ignored");
  }
  closeWsAndReconnect();
}

// The first report only records the state and opens the socket if online. Every later one, even
// online after online, drops the present socket first, as it may belong to a network that is gone.
void WsService::onOnlineChanged(bool online) {
  Logger::info(kTopic, "WsService ConnectService.to.addListener bIsConnectNet = {} isConnect: {}",
               lastOnline_ ? (*lastOnline_ ? "true" : "false") : "none", online);
  if (lastOnline_) {
    if (status_ == WsConnectStatus::connected) {
      closeWs();
    } else if (socket_) {
      detachSocket(nullptr);  // a connect under way belongs to the old network
    }
    // Moves the slot off "connecting" or "connected", so that openWs below is not turned away. A
    // listener hears of a lost connection once: the close above has already told it, and closed to
    // unConnect fires nothing.
    setConnectStatus(WsConnectStatus::unConnect);
  }
  lastOnline_ = online;
  if (online) openWs();
}

}  // namespace moravin
