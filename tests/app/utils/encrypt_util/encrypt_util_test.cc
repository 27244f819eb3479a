#include "utils/encrypt_util/encrypt_util.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace moravin {
namespace {

struct Base64Case {
  const char* name;
  const char* text;
  const char* base64;
};

const Base64Case kBase64Cases[] = {
    {"empty", "", ""},
    {"one byte pads twice", "f", "Zg=="},
    {"two bytes pad once", "fo", "Zm8="},
    {"no padding", "foobar", "Zm9vYmFy"},
    {"cookie text", "qelsyncsrv=12; sid=a+b/c", "cWVsc3luY3Nydj0xMjsgc2lkPWErYi9j"},
    {"non-ASCII letter as UTF-8 bytes", "\xC3\xA9", "w6k="},
};

TEST(EncryptUtil, EncodesBase64WithPadding) {
  for (const auto& c : kBase64Cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncryptUtil::encodeBase64(c.text), c.base64);
  }
}

TEST(EncryptUtil, AsciiSurvivesBase64RoundTrip) {
  for (const auto& c : kBase64Cases) {
    SCOPED_TRACE(c.name);
    const std::string_view text = c.text;
    const bool ascii = std::all_of(text.begin(), text.end(), [](char ch) { return (ch & 0x80) == 0; });
    if (!ascii) continue;  // see DecodesEachByteAsOneCharacter
    EXPECT_EQ(EncryptUtil::decodeBase64(c.base64), std::optional<std::string>(c.text));
  }
}

TEST(EncryptUtil, DecodesEachByteAsOneCharacter) {
  // "é" is two UTF-8 bytes C3 A9; decoding gives the two characters U+00C3 U+00A9
  // ("Ã©"), not the letter.
  EXPECT_EQ(EncryptUtil::decodeBase64("w6k="), std::optional<std::string>("\xC3\x83\xC2\xA9"));
  // Byte 0xFF becomes U+00FF; byte 0x00 stays a character of its own.
  EXPECT_EQ(EncryptUtil::decodeBase64("/wA="), std::optional<std::string>(std::string("\xC3\xBF\0", 3)));
}

TEST(EncryptUtil, RejectsTextThatIsNotBase64) {
  for (const char* bad : {"Zg", "Zg=", "Zm9v!mFy", "Z=g=", "Zg===", "====", "Zm9v YmFy", "Zm-_"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(EncryptUtil::decodeBase64(bad).has_value());
  }
}

TEST(EncryptUtil, Md5IsLowerCaseHex) {
  EXPECT_EQ(EncryptUtil::encodeMd5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(EncryptUtil::encodeMd5("The quick brown fox jumps over the lazy dog"),
            "9e107d9d372bb6826bd81d3542a419d6");
  // Hashes the UTF-8 bytes of the text.
  EXPECT_EQ(EncryptUtil::encodeMd5("\xE4\xB8\xAD"), "aed1dfbc31703955e64806b799b67645");
}

}  // namespace
}  // namespace moravin
