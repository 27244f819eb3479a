/*
 * Turns frame text into a tree of messages in two stages: the text is checked for depth and
 * parsed, then a recursive reader fills the members and descends into "ext". A bad member at a
 * level that is read refuses the whole tree, while levels too deep are cut and counted.
 */
#include "services/ws/ws_message.h"

#include "utils/json_depth.h"

namespace moravin {
namespace {

// True means "carry on", not "found": an absent or null member leaves `out` unset and still
// succeeds.
bool readText(const nlohmann::json& object, const char* key, std::optional<std::string>& out, std::string* error) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) {
    if (error != nullptr) *error = std::string("\"") + key + "\" is not a text";
    return false;
  }
  out = it->get<std::string>();
  return true;
}

std::optional<WsMessage> read(const nlohmann::json& json, int depth, std::string* error, int* dropped) {
  if (!json.is_object()) {
    if (error != nullptr) *error = "the message is not a JSON object";
    return std::nullopt;
  }
  WsMessage message;
  for (const auto& [key, field] :
       {std::pair{"type", &message.type}, std::pair{"sync", &message.sync}, std::pair{"event", &message.event},
        std::pair{"note", &message.note}, std::pair{"subs", &message.subs}, std::pair{"config", &message.config}}) {
    if (!readText(json, key, *field, error)) return std::nullopt;
  }
  if (const auto it = json.find("data"); it != json.end()) message.data = *it;
  const auto ext = json.find("ext");
  if (ext == json.end() || ext->is_null()) return message;
  if (!ext->is_array()) {
    if (error != nullptr) *error = "\"ext\" is not a list";
    return std::nullopt;
  }
  // The outermost message has depth 0, so one at depth 31 is the last kept and its own "ext" is
  // cut. The count rises by one for each list cut, however many entries it holds.
  if (depth + 1 >= WsMessage::kMaxDepth) {
    if (!ext->empty() && dropped != nullptr) ++*dropped;
    return message;
  }
  for (const auto& entry : *ext) {
    if (!entry.is_object() || entry.empty()) continue;
    auto inner = read(entry, depth + 1, error, dropped);
    if (!inner) return std::nullopt;
    message.ext.push_back(std::move(*inner));
  }
  return message;
}

}  // namespace

std::optional<WsMessage> WsMessage::fromText(std::string_view text, std::string* error, int* droppedLevels) {
  if (jsonNestingDepth(text, kMaxFrameDepth) > kMaxFrameDepth) {
    if (error != nullptr) *error = "the frame is nested too deeply";
    return std::nullopt;
  }
  // With exceptions off, bad text gives a discarded value, which has to be tested before it is
  // read.
  const auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) {
    if (error != nullptr) *error = "not JSON";
    return std::nullopt;
  }
  return fromJson(json, error, droppedLevels);
}

std::optional<WsMessage> WsMessage::fromJson(const nlohmann::json& json, std::string* error, int* droppedLevels) {
  return read(json, 0, error, droppedLevels);
}

}  // namespace moravin
