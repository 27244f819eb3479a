#include "storage/hive_db/hive_key.h"

#include <algorithm>

namespace moravin {

namespace {

// Decodes one code point at `i`; -1 when the bytes are not valid UTF-8.
long decodeAt(const std::string& s, size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  int extra = 0;
  long cp = 0;
  if (b0 < 0x80) return b0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    return -1;
  }
  if (i + extra >= s.size()) return -1;
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b & 0x3F);
  }
  return cp;
}

// Position in UTF-16 code-unit order: characters above U+FFFF are written with lead surrogates
// (0xD800-0xDBFF), so they sort before U+E000-U+FFFF although their code points are larger.
long utf16Weight(long cp) {
  if (cp < 0xD800) return cp;
  if (cp >= 0x10000) return 0xD800 + (cp - 0x10000);
  return cp + 0x100000;
}

}  // namespace

const std::string& HiveKey::text() const {
  static const std::string kEmpty;
  return isInt() ? kEmpty : std::get<std::string>(value_);
}

std::string HiveKey::toString() const { return isInt() ? std::to_string(intValue()) : text(); }

int compareUtf16(const std::string& a, const std::string& b) {
  const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (ia == a.end() && ib == b.end()) return 0;
  if (ia == a.end()) return -1;
  if (ib == b.end()) return 1;
  size_t pos = static_cast<size_t>(ia - a.begin());
  // Back up to the first byte of the character holding the difference.
  while (pos > 0 && (static_cast<unsigned char>(a[pos]) & 0xC0) == 0x80) --pos;
  const long ca = decodeAt(a, pos);
  const long cb = decodeAt(b, pos);
  if (ca >= 0 && cb >= 0 && ca != cb) return utf16Weight(ca) < utf16Weight(cb) ? -1 : 1;
  return static_cast<unsigned char>(*ia) < static_cast<unsigned char>(*ib) ? -1 : 1;
}

bool operator<(const HiveKey& a, const HiveKey& b) {
  if (a.isInt() != b.isInt()) return a.isInt();
  if (a.isInt()) return a.intValue() < b.intValue();
  return compareUtf16(a.text(), b.text()) < 0;
}

}  // namespace moravin
