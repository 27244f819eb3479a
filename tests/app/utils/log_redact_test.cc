/*
 * Checks that masking takes secrets out of header collections, JSON bodies and free text while
 * harmless values stay readable. The inputs are built around one shared list of secret strings.
 * Selected results are compared exactly, and a helper searches outputs for the listed secrets, so
 * a leak in a value without its own comparison still fails the test.
 */
#include "utils/log_redact.h"

#include <gtest/gtest.h>

#include <string>

namespace moravin {
namespace {

// Secrets that must never appear in any redacted output below.
const char* const kSecrets[] = {"S3cr3tCookie", "tok_123", "hunter2", "654321", "u-998877", "alice",
                                "box-42", "bearerXYZ", "mid777"};

// Uses EXPECT, so a single call reports each secret that leaked and does not stop at the first.
void expectClean(const std::string& out) {
  for (const char* s : kSecrets) EXPECT_EQ(out.find(s), std::string::npos) << s << " leaked in: " << out;
}

TEST(LogRedact, HeadersMaskSensitiveNamesInAnySpelling) {
  const std::map<std::string, std::string> in{{"Cookie", "sid=S3cr3tCookie; qelsyncsrv=12"},
                                              {"token", "tok_123"},
                                              {"Authorization", "Bearer bearerXYZ"},
                                              {"X-Device-Id", "box-42"},
                                              {"User-Agent", "Velduna-linux, 2.1.0.57"},
                                              {"Referer", "https://h/x?uname=alice&lang=en"}};
  const auto out = LogRedact::headers(in);
  EXPECT_EQ(out.at("Cookie"), LogRedact::kMask);
  EXPECT_EQ(out.at("token"), LogRedact::kMask);
  EXPECT_EQ(out.at("X-Device-Id"), LogRedact::kMask);
  EXPECT_EQ(out.at("User-Agent"), "Velduna-linux, 2.1.0.57");  // harmless values stay readable
  EXPECT_EQ(out.at("Referer"), "https://h/x?uname=***&lang=en");
  // Authorization has no exact comparison above; this search covers it, since bearerXYZ is in the
  // list.
  for (const auto& [k, v] : out) expectClean(v);

  const auto list = LogRedact::headers(std::vector<std::pair<std::string, std::string>>{
      {"set-cookie", "a=S3cr3tCookie"}, {"set-cookie", "b=1"}, {"language", "zh_CN"}});
  EXPECT_EQ(list[0].second, LogRedact::kMask);
  // b=1 holds no listed secret, so the header name alone decides on the mask, and a repeated name
  // is masked each time.
  EXPECT_EQ(list[1].second, LogRedact::kMask);
  EXPECT_EQ(list[2].second, "zh_CN");
}

TEST(LogRedact, JsonBodiesAreMaskedStructurally) {
  const auto body = nlohmann::ordered_json::parse(R"({
    "result": 1, "errorid": 0,
    "vdata": {"u_id": "u-998877", "u_mid": "mid777", "cookie": {"sid": "S3cr3tCookie"},
              "password": "hunter2", "verifycode": "654321", "nickname": "Nick",
              "list": [{"email": "alice@example.com", "count": 3}],
              "note": "token=tok_123 in text", "raw": "{\"pwd\":\"hunter2\"}"}})");
  const auto out = LogRedact::json(body);
  // The dump flattens nested objects, arrays and strings into one text, so the search also reaches
  // the address in the list and the password in the JSON held as a string.
  expectClean(out.dump());
  EXPECT_EQ(out["result"], 1);
  EXPECT_EQ(out["vdata"]["nickname"], "Nick");
  EXPECT_EQ(out["vdata"]["list"][0]["count"], 3);
  EXPECT_EQ(out["vdata"]["cookie"], LogRedact::kMask);  // a sensitive member goes whole
  EXPECT_EQ(out["vdata"]["note"], "token=*** in text");

  std::string deep;
  for (int i = 0; i < 10000; ++i) deep += "[";
  EXPECT_NO_FATAL_FAILURE((void)LogRedact::text(deep));  // not JSON: scanned as text, no recursion
}

struct Line {
  const char* name;
  const char* in;
  const char* out;
};

// Where a masked value ends depends on its surroundings: at the ampersand in a query, at the line
// break in a Cookie header. In the last row the word token is followed by a blank and another
// word, not by a separator, so nothing is masked.
const Line kLines[] = {
    {"query string", "wss://h/ws?uname=alice&pcname=box-42&client=linux",
     "wss://h/ws?uname=***&pcname=***&client=linux"},
    {"header line", "Cookie: sid=S3cr3tCookie; qelsyncsrv=12\nnext", "Cookie: ***\nnext"},
    {"authorization", "authorization: Bearer bearerXYZ", "authorization: ***"},
    {"broken json", R"({"token":"tok_123","u_id": u-998877, "x": 1)", R"({"token":"***","u_id": ***, "x": 1)"},
    {"email in text", "sign-in for alice@example.com failed", "sign-in for ***@example.com failed"},
    {"json frame", R"({"type":1,"cookie":"S3cr3tCookie"})", R"({"type":1,"cookie":"***"})"},
    {"nothing secret", "errorid: -1002, errordesc: token expired", "errorid: -1002, errordesc: token expired"},
};

TEST(LogRedact, FreeTextMasksValuesAfterSensitiveNames) {
  for (const Line& l : kLines) {
    SCOPED_TRACE(l.name);
    const std::string out = LogRedact::text(l.in);
    EXPECT_EQ(out, l.out);
    expectClean(out);
  }
}

}  // namespace
}  // namespace moravin
