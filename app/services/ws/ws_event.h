// The bus message of the WebSocket slot: one per connection change and per pushed
// notice. Plain value.
//
//   connect     data: true on becoming connected, false on leaving it
//   relogin     data: null; the user must sign in again
//   groupinfo   data: the message's "data" ("addingroup", "delfromgroup", other)
//   login       data: the relay's sign-in result ({"type", "code"}); cid set
//   loginready  data: the relay's readiness notice (normally the cid); cid set
//   loginunavailable  data: as loginready; the service offers no browser sign-in page
//   sync, event, note, subs, config   data: the new server timestamp (integer)
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace moravin {

enum class WsEventState {
  connect,
  relogin,
  groupinfo,
  login,
  loginready,
  loginunavailable,
  sync,
  event,
  note,
  subs,
  config
};

[[nodiscard]] constexpr std::string_view wsEventStateName(WsEventState state) {
  switch (state) {
    case WsEventState::connect: return "connect";
    case WsEventState::relogin: return "relogin";
    case WsEventState::groupinfo: return "groupinfo";
    case WsEventState::login: return "login";
    case WsEventState::loginready: return "loginready";
    case WsEventState::loginunavailable: return "loginunavailable";
    case WsEventState::sync: return "sync";
    case WsEventState::event: return "event";
    case WsEventState::note: return "note";
    case WsEventState::subs: return "subs";
    case WsEventState::config: return "config";
  }
  return "connect";
}

struct WsEvent {
  WsEventState state = WsEventState::connect;
  nlohmann::json data;
  // For login, loginready and loginunavailable: the client key of the relay socket the frame came on.
  // Empty for every other state.
  std::string cid;
};

}  // namespace moravin
