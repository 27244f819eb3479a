// The answer to a timestamp push: {"command": "cdataresponse", "data": {"sync", "event",
// "note", "subs", "config"}} with the stored timestamps, keys in this order. Plain value.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace moravin {

struct WsSync {
  std::int64_t sync = 0;    // day items
  std::int64_t event = 0;
  std::int64_t note = 0;
  std::int64_t subs = 0;
  std::int64_t config = 0;

  [[nodiscard]] nlohmann::ordered_json toJson() const {
    return {{"sync", sync}, {"event", event}, {"note", note}, {"subs", subs}, {"config", config}};
  }
};

struct WsSyncResp {
  static constexpr const char* kCommand = "cdataresponse";
  WsSync data;

  [[nodiscard]] nlohmann::ordered_json toJson() const { return {{"command", kCommand}, {"data", data.toJson()}}; }
  // The text frame handed to WsService::sendMessage.
  [[nodiscard]] std::string toText() const { return toJson().dump(); }
};

}  // namespace moravin
