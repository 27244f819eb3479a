/*
 * Turns a reply's text into an envelope in two steps: parseData accepts only a JSON object of
 * limited depth, and toEntity then checks the types of its members. Either step reports failure by
 * an empty optional and a text in error. decode runs both and also prepares the log text, while
 * isFailureEnvelope reuses them under a stricter rule, demanding that the members be present.
 */
#include "net/http/reply_decoder.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

#include "net/http/interceptors/log_interceptor.h"
#include "utils/json_depth.h"
#include "utils/object_util.h"

namespace moravin {
namespace {

// An integer member: absent or null gives the default; any other non-integer fails.
bool readInteger(const ReplyDecoder::Json& object, const char* key, std::int64_t& out, std::string& error) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  // The parser stores non-negative integers as unsigned, so an ordinary 1 takes the second branch.
  // The range check there accepts 9223372036854775807 and lets 9223372036854775808 fall through to
  // the error instead of wrapping to a negative number.
  if (it->is_number_integer() && !it->is_number_unsigned()) {
    out = it->get<std::int64_t>();
    return true;
  }
  if (it->is_number_unsigned() && std::in_range<std::int64_t>(it->get<std::uint64_t>())) {
    out = static_cast<std::int64_t>(it->get<std::uint64_t>());
    return true;
  }
  error = std::string("\"") + key + "\" is not an integer";
  return false;
}

}  // namespace

std::size_t ReplyDecoder::utf16Length(std::string_view text) {
  // A text of one ASCII letter, one two-byte and one four-byte character has seven bytes and
  // counts 1 + 1 + 2 = 4 units.
  std::size_t units = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    units += c >= 0xF0 ? 2 : 1;        // four-byte sequences are surrogate pairs
  }
  return units;
}

bool ReplyDecoder::isJsonContentType(std::string_view contentType) {
  // Without a ';' find returns npos and substr keeps the whole text. "Application/Problem+JSON;
  // charset=utf-8" becomes "application/problem+json", which the suffix test accepts.
  std::string type(contentType.substr(0, contentType.find(';')));
  type.erase(std::remove_if(type.begin(), type.end(), [](unsigned char c) { return std::isspace(c); }), type.end());
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
  if (type == "application/json") return true;
  return type.size() > 5 && type.find('/') != std::string::npos && type.compare(type.size() - 5, 5, "+json") == 0;
}

std::optional<ReplyDecoder::Json> ReplyDecoder::parseData(std::string_view text, std::string& error) {
  // Measured on the raw text, so an over-deep reply is refused before a value is built from it.
  if (jsonNestingDepth(text, kMaxDepth) > kMaxDepth) {
    error = "the reply is nested too deeply";
    return std::nullopt;
  }
  Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) {
    error = text.empty() ? "the reply is empty" : "the reply is not JSON";
    return std::nullopt;
  }
  if (!parsed.is_object()) {
    error = "the reply is not a JSON object";
    return std::nullopt;
  }
  return parsed;
}

std::optional<BaseEntity> ReplyDecoder::toEntity(const Json& object, std::string& error) {
  BaseEntity entity;
  if (!readInteger(object, "result", entity.result, error)) return std::nullopt;
  if (!readInteger(object, "errorid", entity.errorid, error)) return std::nullopt;
  if (const auto it = object.find("errordesc"); it != object.end() && !it->is_null()) {
    if (!it->is_string()) {
      error = "\"errordesc\" is not a text";
      return std::nullopt;
    }
    entity.errordesc = it->get<std::string>();
  }
  if (const auto it = object.find("vdata"); it != object.end() && ObjectUtil::isNotEmpty(*it)) {
    entity.vdata = *it;
  }
  return entity;
}

bool ReplyDecoder::isFailureEnvelope(std::string_view contentType, std::string_view text) {
  if (!isJsonContentType(contentType)) return false;
  std::string error;
  const std::optional<Json> object = parseData(text, error);
  if (!object) return false;
  // toEntity takes an absent member for its default: "{}" would pass for an envelope.
  for (const char* key : {"result", "errorid", "errordesc"}) {
    const auto it = object->find(key);
    if (it == object->end() || it->is_null()) return false;
  }
  const std::optional<BaseEntity> entity = toEntity(*object, error);
  return entity && !entity->succeeded();
}

ReplyDecoder::Decoded ReplyDecoder::decode(std::string text) {
  Decoded out;
  std::optional<Json> object = parseData(text, out.error);
  if (object) {
    // A well-formed object can still fail here, for example when "result" is the text "1"; entity
    // then stays empty and error is set, but the log text is the masked JSON all the same.
    out.entity = toEntity(*object, out.error);
    out.logText = LogInterceptor::maskedJsonText(*object, kMaxLoggedBytes);
  } else {
    out.logText = LogInterceptor::maskedText(text, kMaxLoggedBytes);
  }
  return out;
}

}  // namespace moravin
