/*
 * Builds the JSON envelopes the service answers with, reads values out of requests, and rewords
 * refusals for the client's language. Replies built by envelope, failure and redirect are all
 * written out by Reply::json, so they share one key order and one way of handling bad UTF-8.
 * inLanguageOf works on a finished reply: it recognises a refusal by the start of its body, looks
 * the English text up in a table and writes the envelope out again. Text read here as JSON goes
 * through parseJson, which reports bad input as a discarded value instead of throwing.
 */
#include "service/cloud_message.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "app/utils/json_depth.h"

namespace moravin::service {
namespace {

// The refusals a user reads, in the languages of the client: English (as sent), Chinese
// simplified and traditional, Korean.
struct Wording {
  // Doubles as the lookup key and must equal the handler's errordesc exactly; a text changed in
  // only one place goes out in English.
  const char* english;
  const char* hans;
  const char* hant;
  const char* korean;
};
constexpr Wording kRefusals[] = {
    {"wrong code", "验证码错误", "驗證碼錯誤", "인증 코드가 올바르지 않습니다"},
    {"wrong address or password", "邮箱或密码错误", "郵箱或密碼錯誤", "이메일 또는 비밀번호가 올바르지 않습니다"},
    {"wrong password", "密码错误", "密碼錯誤", "비밀번호가 올바르지 않습니다"},
    {"the address is registered already", "该邮箱已注册", "該郵箱已註冊", "이미 가입된 이메일입니다"},
    {"no account with this address", "该邮箱未注册", "該郵箱未註冊", "가입되지 않은 이메일입니다"},
    {"passwords differ", "两次输入的密码不一致", "兩次輸入的密碼不一致", "비밀번호가 일치하지 않습니다"},
    {"the password needs at least 8 characters", "密码至少需要 8 个字符", "密碼至少需要 8 個字元",
     "비밀번호는 8자 이상이어야 합니다"},
    {"too many failed attempts: try again later", "失败次数过多，请稍后再试", "失敗次數過多，請稍後再試",
     "실패 횟수가 너무 많습니다. 잠시 후 다시 시도하세요"},
    {"a code was sent a short while ago: try again later", "验证码刚刚已发送，请稍后再试",
     "驗證碼剛剛已發送，請稍後再試", "인증 코드를 방금 보냈습니다. 잠시 후 다시 시도하세요"},
    {"the nickname is too long", "昵称过长", "暱稱過長", "닉네임이 너무 깁니다"},
    {"no such sub-account", "该子账户不存在", "該子帳戶不存在", "해당 하위 계정이 없습니다"},
    {"too many sub-accounts", "子账户数量已达上限", "子帳戶數量已達上限", "하위 계정이 너무 많습니다"},
    {"the device is not signed in", "该设备未登录", "該裝置未登入", "해당 기기는 로그인되어 있지 않습니다"},
    {"not available on this service", "本服务不提供此功能", "本服務不提供此功能", "이 서비스에서는 사용할 수 없습니다"},
};

}  // namespace

Reply inLanguageOf(const Request& r, Reply reply) {
  // Without the header the locale is empty, matches neither prefix, and the reply is returned as
  // it came.
  const std::string locale = r.header("language").value_or("");
  const bool chinese = locale.rfind("zh", 0) == 0;
  const bool korean = locale.rfind("ko", 0) == 0;
  if (!chinese && !korean) return reply;
  // Only a refusal has words to translate: a download of many records is not parsed again.
  if (reply.body.rfind(R"({"result":0,)", 0) != 0) return reply;
  nlohmann::ordered_json envelope = parseJson(reply.body);
  // A discarded value is not an object, so a body that fails to parse leaves here unchanged.
  // Checking contains first matters because operator[] would insert a missing key.
  if (!envelope.is_object() || !envelope.contains("errordesc") || !envelope["errordesc"].is_string()) return reply;
  const std::string said = envelope["errordesc"].get<std::string>();
  const auto wording = std::find_if(std::begin(kRefusals), std::end(kRefusals),
                                    [&](const Wording& w) { return said == w.english; });
  if (wording == std::end(kRefusals)) return reply;
  // "zh_Hant_TW" and "zh_HK" come out traditional, "zh_CN" simplified. The search is
  // case-sensitive, and its result is ignored for Korean.
  const bool traditional = locale.find("Hant") != std::string::npos || locale.find("TW") != std::string::npos ||
                           locale.find("HK") != std::string::npos || locale.find("MO") != std::string::npos;
  envelope["errordesc"] = korean ? wording->korean : traditional ? wording->hant : wording->hans;
  reply.body = envelope.dump();
  return reply;
}

// Sent with status 200, as the protocol's own refusals are; its wording is in kRefusals, so it can
// be translated.
Reply unavailable() { return Reply::failure(errorid::kUnavailable, "not available on this service"); }

// This wording has no entry in kRefusals, so it stays English in every locale.
Reply busy() { return Reply::failure(errorid::kServerError, "the service is busy, try again", 503); }

std::optional<std::string> Request::header(const std::string& name) const {
  std::string lower = name;
  // The map's names are in lower case, so the lookup must be too. Taking unsigned char matters:
  // tolower is undefined for negative char values.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto it = headers.find(lower);
  if (it == headers.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> Request::queryValue(const std::string& name) const {
  // The first match wins when a name is repeated.
  for (const auto& [key, value] : query) {
    if (key == name) return value;
  }
  return std::nullopt;
}

nlohmann::ordered_json Request::json() const { return parseJson(body); }

nlohmann::ordered_json parseJson(const std::string& text) {
  // Depth is measured on the raw text, before a value is built: 64 levels are accepted, 65 are
  // not.
  if (jsonNestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth) return nlohmann::ordered_json::value_t::discarded;
  return nlohmann::ordered_json::parse(text, nullptr, false);
}

Reply Reply::envelope(const nlohmann::ordered_json& vdata, int result, std::int64_t errorid,
                      const std::string& errordesc) {
  // "result" must stay first, and the output compact: inLanguageOf knows a refusal by the body
  // starting with {"result":0, and would otherwise skip it.
  nlohmann::ordered_json e = {{"result", result}, {"errorid", errorid}, {"errordesc", errordesc}};
  if (!vdata.is_null()) e["vdata"] = vdata;
  return json(e);
}

Reply Reply::failure(std::int64_t errorid, const std::string& errordesc, int status) {
  Reply r = envelope(nullptr, 0, errorid, errordesc);
  r.status = status;
  return r;
}

Reply Reply::json(const nlohmann::ordered_json& value) {
  Reply r;
  // Stored records may hold any bytes a client sent: never throw on bad UTF-8.
  r.body = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  return r;
}

Reply Reply::text(std::string body, std::string contentType, int status) {
  Reply r;
  r.status = status;
  r.contentType = std::move(contentType);
  r.body = std::move(body);
  return r;
}

Reply Reply::redirect(int status, const std::string& location) {
  // The body is a success envelope, result 1 with "moved" as its vdata, so inLanguageOf leaves it
  // alone.
  Reply r = envelope("moved");
  r.status = status;
  r.headers.emplace_back("Location", location);
  return r;
}

}  // namespace moravin::service
