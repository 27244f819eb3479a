// The one rule for what typed or pasted text an input field admits: first the filter
// drops the characters the field refuses, then the rest is cut to the room left under the
// maximum length. Lengths count characters (code points). No GTK.
#pragma once

#include <string>
#include <string_view>

namespace moravin {

enum class InputFilter {
  none,
  noCjkIdeographs,  // drops U+4E00..U+9FA5 (e-mail addresses, passwords)
  digitsOnly,       // keeps ASCII 0-9 only (verification codes)
};

struct InputLimit {
  int maxLength = 0;  // 0: no limit
  InputFilter filter = InputFilter::none;

  // What of `inserted` goes into a field that holds `currentLength` characters.
  [[nodiscard]] std::string admit(std::string_view inserted, int currentLength) const;
  // `text` as the field would hold it had it been typed into an empty field.
  [[nodiscard]] std::string apply(std::string_view text) const { return admit(text, 0); }
};

}  // namespace moravin
