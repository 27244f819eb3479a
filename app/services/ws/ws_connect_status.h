// The state of the one WebSocket slot. Plain enum.
#pragma once

#include <string_view>

namespace moravin {

// unConnect: initial and after a connectivity change; connecting: an open is under way;
// connected: ready and open (or a message arrived); closed: closed by us or dropped.
enum class WsConnectStatus { unConnect, connecting, connected, closed };

[[nodiscard]] constexpr std::string_view wsConnectStatusName(WsConnectStatus status) {
  switch (status) {
    case WsConnectStatus::unConnect: return "unConnect";
    case WsConnectStatus::connecting: return "connecting";
    case WsConnectStatus::connected: return "connected";
    case WsConnectStatus::closed: return "closed";
  }
  return "unConnect";
}

}  // namespace moravin
