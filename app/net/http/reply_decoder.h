// Reads a reply body into the envelope: the JSON text into an object (parseData), the
// object into a BaseEntity, plus the masked text for the traffic log. Pure functions
// of their input, so BaseClient runs them inline for short replies and on a Worker for
// long ones. Any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "net/http/base_entity.h"

namespace moravin {

class ReplyDecoder final {
 public:
  using Json = nlohmann::ordered_json;

  // Replies up to this many characters (UTF-16 code units) are decoded on the UI loop.
  static constexpr std::size_t kInlineLimit = 10240;
  // Nesting deeper than this is refused: no reply of the service comes near it, and
  // every recursive walk of the value (logging, callers) stays within the stack.
  static constexpr int kMaxDepth = 256;
  // The traffic log keeps at most this many bytes of a reply.
  static constexpr std::size_t kMaxLoggedBytes = 4096;

  struct Decoded {
    std::optional<BaseEntity> entity;  // nothing: not an envelope (see error)
    std::string error;                 // why it is not
    std::string logText;               // masked, shortened reply for the traffic log
  };

  ReplyDecoder() = delete;

  // UTF-16 length of UTF-8 text (what the inline limit counts).
  [[nodiscard]] static std::size_t utf16Length(std::string_view text);
  // "application/json" and any "+json" type, parameters ignored.
  [[nodiscard]] static bool isJsonContentType(std::string_view contentType);

  // Text to a JSON object; nothing (with `error`) for anything else.
  [[nodiscard]] static std::optional<Json> parseData(std::string_view text, std::string& error);
  // Object to envelope: "result" and "errorid" integers, "errordesc" text, each
  // defaulted when absent or null; nothing (with `error`) when one has another type.
  [[nodiscard]] static std::optional<BaseEntity> toEntity(const Json& object, std::string& error);
  // Whether a failing reply is the service's own failure envelope: JSON under a JSON type,
  // an object whose "result" (not 1), "errorid" and "errordesc" are all there, of their
  // types. The service sends one with every refusal, its "busy" (503) included; a gateway
  // or a proxy in front of it answers with a page of its own.
  [[nodiscard]] static bool isFailureEnvelope(std::string_view contentType, std::string_view text);
  // Both steps and the log text; what the background worker runs.
  [[nodiscard]] static Decoded decode(std::string text);
};

}  // namespace moravin
