/*
 * Converts a note's two colours to and from a small JSON text. An empty colour is left out when
 * writing and a missing one is read as empty, so both forms mean the same.
 */
#include "services/calendar/usermodel/note_info.h"

#include <glib.h>

#include "services/calendar/usermodel/json_fields.h"

namespace moravin {

nlohmann::ordered_json NoteInfo::toJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  if (!bgColor.empty()) j["bgColor"] = bgColor;
  if (!textColor.empty()) j["textColor"] = textColor;
  return j;
}

std::optional<NoteInfo> NoteInfo::fromJson(const nlohmann::ordered_json& map) {
  if (!map.is_object()) return std::nullopt;
  std::optional<std::string> bg;
  std::optional<std::string> text;
  // One colour of the wrong type rejects both, so a half-read pair is never returned.
  if (!JsonFields::readText(map, "bgColor", bg) || !JsonFields::readText(map, "textColor", text)) {
    return std::nullopt;
  }
  NoteInfo info;
  info.bgColor = bg.value_or("");
  info.textColor = text.value_or("");
  return info;
}

void NoteInfo::parse(std::string_view text) {
  const auto map = JsonFields::parse(text);
  const auto parsed = map ? fromJson(*map) : std::nullopt;
  // On failure the present colours stay. On success both are replaced, so a text with only bgColor
  // empties textColor.
  if (!parsed) {
    g_warning("note colours: undecodable text ignored");
    return;
  }
  *this = *parsed;
}

// Two empty colours give "{}".
std::string NoteInfo::makeInfo(std::string_view bgColor, std::string_view textColor) {
  NoteInfo info;
  info.bgColor = bgColor;
  info.textColor = textColor;
  return JsonFields::dump(info.toJson());
}

}  // namespace moravin
