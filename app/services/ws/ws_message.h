// One pushed message of the notification socket or the login relay, as read from a
// text frame. Plain value.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moravin {

struct WsMessage {
  // "ext" may nest messages; deeper levels than this are dropped (and counted).
  static constexpr int kMaxDepth = 32;
  // A frame whose JSON nests deeper than this is refused before it is parsed: no push
  // comes near it, and the reading and copying of its values recurse once per level.
  static constexpr int kMaxFrameDepth = 64;

  std::optional<std::string> type;
  std::optional<std::string> sync;    // day items' server timestamp, decimal text
  std::optional<std::string> event;
  std::optional<std::string> note;
  std::optional<std::string> subs;
  std::optional<std::string> config;
  nlohmann::json data;                // the payload of groupinfo, login, loginready
  std::vector<WsMessage> ext;         // further messages, processed after this one

  // Reads one message object. Nothing when `json` is not an object or a text member
  // holds another kind of value (the whole frame is then unreadable; `error` says why).
  // "ext" entries that are not objects are skipped; levels below kMaxDepth are
  // dropped and counted in `droppedLevels`.
  [[nodiscard]] static std::optional<WsMessage> fromJson(const nlohmann::json& json, std::string* error = nullptr,
                                                         int* droppedLevels = nullptr);
  // Reads a frame's text: nothing when it nests deeper than kMaxFrameDepth, is not
  // JSON, or fromJson refuses it.
  [[nodiscard]] static std::optional<WsMessage> fromText(std::string_view text, std::string* error = nullptr,
                                                         int* droppedLevels = nullptr);
};

}  // namespace moravin
